// Temporary placeholders for the terminal output, so that everything links while it is being
// built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/output/render.h"
#include "runtime/output/windows.h"

namespace tolven::output {
namespace {
// Gives the terminal output interface definitions to link against: the state objects are real and
// hold their defaults, while a call to one of the interface functions ends the program. Those
// functions pass their own name to NotYetBuilt, which prints it and aborts. The message goes
// straight to stderr because output::Write would itself end up here. It is printed before the
// abort, which never returns.
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

// These can be read and changed without aborting; Emulation.SentAttr, for one, starts at 7 as its
// declaration says.
DeviceState Device;
EmulationState Emulation;
CodesState Codes;
AvatarState Avatar;
AnsiRendererState AnsiRenderer;

void Write(std::string_view) { NotYetBuilt("output::Write"); }
void WriteLn(std::string_view) { NotYetBuilt("output::WriteLn"); }
void Flush() { NotYetBuilt("output::Flush"); }
void InstallOutputDevice() { NotYetBuilt("output::InstallOutputDevice"); }
void RestoreStandardStreams() { NotYetBuilt("output::RestoreStandardStreams"); }
void SetStopKeys(std::string_view) { NotYetBuilt("output::SetStopKeys"); }
// No return statement is needed here or in the other functions with a result, because NotYetBuilt
// is marked noreturn; without that mark, control would seem to run off the end.
bool StopRequested() { NotYetBuilt("output::StopRequested"); }
char WaitForStopKey() { NotYetBuilt("output::WaitForStopKey"); }
util::Text ReadDeviceLine() { NotYetBuilt("output::ReadDeviceLine"); }

void SendAttribute() { NotYetBuilt("output::SendAttribute"); }
void SetForeground(std::uint8_t) { NotYetBuilt("output::SetForeground"); }
void SetBackground(std::uint8_t) { NotYetBuilt("output::SetBackground"); }
void SetLowIntensity() { NotYetBuilt("output::SetLowIntensity"); }
void SetHighIntensity() { NotYetBuilt("output::SetHighIntensity"); }
void MoveCursor(int, int) { NotYetBuilt("output::MoveCursor"); }
void ClearScreen() { NotYetBuilt("output::ClearScreen"); }
void ClearToEndOfLine() { NotYetBuilt("output::ClearToEndOfLine"); }
void WriteRepeated(char, std::uint8_t) { NotYetBuilt("output::WriteRepeated"); }
void ShowNodeMessages() { NotYetBuilt("output::ShowNodeMessages"); }
bool StatusLineShown() { NotYetBuilt("output::StatusLineShown"); }
int UsableRows() { NotYetBuilt("output::UsableRows"); }

util::Text InterpretOutputChar(std::uint8_t) { NotYetBuilt("output::InterpretOutputChar"); }

std::unique_ptr<ScreenSave> SaveScreenRect(int, int, int, int) { NotYetBuilt("output::SaveScreenRect"); }
// Takes the saved screen over from the caller by value, as the real call must; abort runs no
// destructors, so it is not released here.
void RestoreScreenRect(std::unique_ptr<ScreenSave>) { NotYetBuilt("output::RestoreScreenRect"); }
void DrawBox(int, int, int, int, std::uint8_t, std::uint8_t, std::uint16_t) { NotYetBuilt("output::DrawBox"); }

util::Text AvatarPrepass(std::uint8_t) { NotYetBuilt("output::AvatarPrepass"); }
void RenderLocalChar(std::uint8_t) { NotYetBuilt("output::RenderLocalChar"); }
void RenderLocalText(std::string_view) { NotYetBuilt("output::RenderLocalText"); }

}  // namespace tolven::output
