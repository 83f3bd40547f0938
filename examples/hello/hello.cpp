// hello: the smallest complete door. It starts as a door, greets the caller in colour with
// inline codes, warns when the caller's time is nearly up, asks for a key and ends; the
// runtime hands the drop file back to the board.
#include <cstdint>

#include <tolven/platform/console/console.h>
#include <tolven/platform/console/multitasker.h>
#include <tolven/platform/console/run_main.h>
#include <tolven/runtime/doorrun/drop_files.h>
#include <tolven/runtime/doorrun/startup.h>
#include <tolven/runtime/input/hot_keys.h>
#include <tolven/runtime/input/keys.h>
#include <tolven/runtime/input/watch.h>
#include <tolven/runtime/output/device.h>
#include <tolven/util/text.h>

namespace {

using namespace tolven;

// Ctrl-F W is the caller's first name, Ctrl-F B the caller's city, Ctrl-K O the minutes left.
constexpr const char* kGreeting = "`C:`F14:Hello, `F15:\x06W`F14:! Welcome to the hello door.";
constexpr const char* kWhereFrom =
    "`F7:You are calling from `F11:\x06"
    "B`F7: and have `F15:\x0BO`F7: minutes left.";

// The door's own warning in the last five minutes. The hook calls the runtime's warning after
// it, which keeps the runtime's own lines at 3, 2 and 1 minutes and at 0, when the call ends.
void WarnTimeLeft(std::uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 5) {
    output::WriteLn(util::Concat("`F12:Only ", util::NumText(minutesLeft), " minutes left in this call!`F7:"));
  }
}

void Hello() {
  platform::DetectMultitasker();
  doorrun::InitRuntime();
  doorrun::StartDoor();
  // Each minute charged calls the hook with the minutes left.
  input::HotKeys.TimeWarningHook = [](std::uint16_t minutesLeft) {
    WarnTimeLeft(minutesLeft);
    input::DefaultTimeWarningHook(minutesLeft);
  };

  output::WriteLn(kGreeting);
  output::WriteLn();
  output::WriteLn(kWhereFrom);
  WarnTimeLeft(doorrun::Drop.exitInfo.get(doorrun::ExitInfo::timeLeft));
  output::WriteLn();
  for (;;) {
    output::Write("`F10:Press `F15:A`F10: for another greeting or `F15:Q`F10: to go back to the board: `F7:");
    const std::uint8_t key = input::WaitForKeyIn("AaQq");
    output::WriteLn(std::string_view(reinterpret_cast<const char*>(&key), 1));
    if (key == 'Q' || key == 'q') break;
    output::WriteLn(kGreeting);
  }
  output::WriteLn("`F14:Goodbye!`F7:");
}

}  // namespace

int main() {
  const int exitCode = platform::RunMain(Hello);
  platform::StopConsole();
  return exitCode;
}
