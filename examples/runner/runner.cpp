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

#include <tolven/platform/console/console.h>
#include <tolven/platform/console/multitasker.h>
#include <tolven/platform/console/run_main.h>
#include <tolven/runtime/doorrun/run_program.h>
#include <tolven/runtime/doorrun/startup.h>
#include <tolven/runtime/output/device.h>
#include <tolven/util/text.h>

namespace {

using namespace tolven;

void Runner(const std::string& commandLine) {
  platform::DetectMultitasker();
  doorrun::InitRuntime();
  doorrun::StartDoor();
  if (commandLine.empty()) {
    output::WriteLn("`F12:This door has no program to run; the sysop gives it one.`F7:");
    platform::Halt(1);
  }
  // What the caller's star codes will be: the runtime expands them the same way when it runs.
  const doorrun::StarCodeExpansion expanded = doorrun::ExpandStarCodes(commandLine);
  output::WriteLn(util::Concat("`F14:Starting `F15:", expanded.commandLine, "`F14: ...`F7:"));
  doorrun::RunProgram(commandLine);
  // Ctrl-K O is the minutes left, read back from the drop file the program may have changed.
  output::WriteLn("`F14:Welcome back, `F15:\x06W`F14:. You have `F15:\x0BO`F14: minutes left.`F7:");
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  const int exitCode = platform::RunMain([&] { Runner(commandLine); });
  platform::StopConsole();
  return exitCode;
}
