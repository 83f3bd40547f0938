// hello: the smallest complete door. It starts as a door, greets the caller in colour with
// inline codes, warns when the caller's time is nearly up, asks for a key and ends; the
// runtime hands the drop file back to the board.
#include <tolven/door.h>

namespace {

using namespace tolven::kit;

// Ctrl-F W is the caller's first name, Ctrl-F B the caller's city, Ctrl-K O the minutes left.
constexpr const char* kGreeting = "`C:`F14:Hello, `F15:\x06W`F14:! Welcome to the hello door.";
constexpr const char* kWhereFrom =
    "`F7:You are calling from `F11:\x06"
    "B`F7: and have `F15:\x0BO`F7: minutes left.";

// The door's own warning in the last five minutes. The hook calls the runtime's warning after
// it, which keeps the runtime's own lines at 3, 2 and 1 minutes and at 0, when the call ends.
void WarnTimeLeft(std::uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 5) PrintLn("`F12:Only {} minutes left in this call!`F7:", minutesLeft);
}

void Hello() {
  SetActivity("Saying hello");
  // Each minute charged calls the hook with the minutes left.
  HotKeys.TimeWarningHook = [](std::uint16_t minutesLeft) {
    WarnTimeLeft(minutesLeft);
    DefaultTimeWarningHook(minutesLeft);
  };

  WriteLn(kGreeting);
  WriteLn();
  WriteLn(kWhereFrom);
  WarnTimeLeft(MinutesLeft());
  WriteLn();
  for (;;) {
    Write("`F10:Press `F15:A`F10: for another greeting or `F15:Q`F10: to go back to the board: `F7:");
    // Either case; a key outside the choices is not taken.
    const KeyCode key = WaitForKey("aq");
    WriteLn(KeyName(key));
    if (key == 'q') break;
    WriteLn(kGreeting);
  }
  WriteLn("`F14:Goodbye!`F7:");
}

}  // namespace

int main() { return RunDoor(Hello); }
