// runner: a door that starts another program for the caller, as boards start games and
// utilities. The sysop gives the command line as the door's arguments, with the board's star
// codes in it: *F and *L the caller's first and last name, *N the node, *T the minutes left,
// *B the connect speed, *P the COM port, *R the user record, *G 1 for an ANSI caller, *C the
// command interpreter, *H the link stays open while the program runs.
//
// Around the program the runtime writes the drop file (so the program sees the time left),
// hands the caller's link over (the program finds it as DOOR_COM1=fd:N), and afterwards reads
// the drop file back and redraws the status line: what the program changed counts.
//
// Usage: runner PROGRAM [PARAMETERS]   PROGRAM is a DOS path (Z:\usr\games\tetris).
#include <string>

#include <tolven/door.h>

namespace {

using namespace tolven::kit;

void Runner(const std::string& commandLine) {
  if (commandLine.empty()) {
    WriteLn("`F12:This door has no program to run; the sysop gives it one.`F7:");
    Halt(1);
  }
  SetActivity("Running a program");
  // What the caller's star codes will be: the runtime expands them the same way when it runs.
  PrintLn("`F14:Starting `F15:{}`F14: ...`F7:", ExpandStarCodes(commandLine).commandLine);
  const ProgramResult result = RunProgram(commandLine);
  if (!result.started) {
    // The runtime has logged why.
    WriteLn("`F12:The program could not be started; the sysop will look into it.`F7:");
    Halt(1);
  }
  // Ctrl-K O is the minutes left, read back from the drop file the program may have changed.
  WriteLn("`F14:Welcome back, `F15:\x06W`F14:. You have `F15:\x0BO`F14: minutes left.`F7:");
  if (result.exitCode != 0) PrintLn("`F7:(The program ended with code {}.)", result.exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  return RunDoor([&] { Runner(commandLine); });
}
