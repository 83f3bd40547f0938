// Temporary placeholders for key input, the watch, the status line, the hot keys, text file
// display and the external-program runner, so that everything links while they are being
// built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"

namespace tolven {
namespace {
// Gives the input code's shared state real, default-initialised objects, while every function here
// hands its own qualified name to one helper that prints it and aborts. Code that reads Keys,
// Watch, HotKeys or Display therefore works on their starting values, and the first call into a
// function ends the process. A stub has to leave this file when its real definition is linked in,
// since a program may hold one definition of each.
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  // abort ends the process without running exit handlers or static destructors. The message is out
  // by then because stderr is not fully buffered.
  std::abort();
}
}  // namespace

namespace input {
// These are objects and not stubs because other units use the fields directly, as the output
// device does with Keys.LastKeyWasLocal.
KeyState Keys;
WatchState Watch;
HotKeyState HotKeys;

bool PollInput() { NotYetBuilt("input::PollInput"); }
std::uint8_t DoorReadKey() { NotYetBuilt("input::DoorReadKey"); }
void FlushInput() { NotYetBuilt("input::FlushInput"); }
std::uint8_t WaitForKeyIn(std::string_view) { NotYetBuilt("input::WaitForKeyIn"); }
void DoorDelay(std::uint16_t) { NotYetBuilt("input::DoorDelay"); }
bool DefaultInactivityHook(std::uint16_t) { NotYetBuilt("input::DefaultInactivityHook"); }

void SampleTicks() { NotYetBuilt("input::SampleTicks"); }
void DoorRunWatch() { NotYetBuilt("input::DoorRunWatch"); }
void AdjustMinutes(std::int16_t) { NotYetBuilt("input::AdjustMinutes"); }
void DefaultTimeWarningHook(std::uint16_t) { NotYetBuilt("input::DefaultTimeWarningHook"); }

void ShowStatusPage(std::uint8_t) { NotYetBuilt("input::ShowStatusPage"); }
// The helper is [[noreturn]], so functions with a result need no return statement here.
int CallerAge() { NotYetBuilt("input::CallerAge"); }
void SetDoorTitle(std::string_view, std::string_view) { NotYetBuilt("input::SetDoorTitle"); }

void InitHotKeys() { NotYetBuilt("input::InitHotKeys"); }
void QuitToBbs() { NotYetBuilt("input::QuitToBbs"); }
void PagingOptions() { NotYetBuilt("input::PagingOptions"); }
void ChangeSecurity() { NotYetBuilt("input::ChangeSecurity"); }
void SendRandomCharacters() { NotYetBuilt("input::SendRandomCharacters"); }
void HangUp() { NotYetBuilt("input::HangUp"); }
void DosShell() { NotYetBuilt("input::DosShell"); }
void LockOutCaller() { NotYetBuilt("input::LockOutCaller"); }
void ToggleSysopNext() { NotYetBuilt("input::ToggleSysopNext"); }
void AddMinute() { NotYetBuilt("input::AddMinute"); }
void TakeMinute() { NotYetBuilt("input::TakeMinute"); }
void RunFunctionKey(int) { NotYetBuilt("input::RunFunctionKey"); }
}  // namespace input

namespace bbsfiles {
DisplayState Display;

std::uint8_t DisplayFile(std::string_view, std::string_view, std::uint8_t) {
  NotYetBuilt("bbsfiles::DisplayFile");
}
}  // namespace bbsfiles

namespace doorrun {
void RunProgram(std::string_view) { NotYetBuilt("doorrun::RunProgram"); }
}  // namespace doorrun

}  // namespace tolven
