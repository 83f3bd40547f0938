// Temporary placeholders for the PC console, code page 437 and the wait sources, so that
// everything links while they are being built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/wait_sources.h"

namespace tolven::platform {
namespace {
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

ConsoleState Screen;

Cell& CellAt(int, int) { NotYetBuilt("platform::CellAt"); }
void Window(int, int, int, int) { NotYetBuilt("platform::Window"); }
void GotoXY(int, int) { NotYetBuilt("platform::GotoXY"); }
int WhereX() { NotYetBuilt("platform::WhereX"); }
int WhereY() { NotYetBuilt("platform::WhereY"); }
void ClrScr() { NotYetBuilt("platform::ClrScr"); }
void ClrEol() { NotYetBuilt("platform::ClrEol"); }
void InsLine() { NotYetBuilt("platform::InsLine"); }
void DelLine() { NotYetBuilt("platform::DelLine"); }
void WriteChar(std::uint8_t) { NotYetBuilt("platform::WriteChar"); }
void WriteText(std::string_view) { NotYetBuilt("platform::WriteText"); }
void SoundOff() { NotYetBuilt("platform::SoundOff"); }
void SetConsoleEcho(bool) { NotYetBuilt("platform::SetConsoleEcho"); }
bool KeyPressed() { NotYetBuilt("platform::KeyPressed"); }
std::uint8_t ReadKey() { NotYetBuilt("platform::ReadKey"); }
void PushKeys(std::string_view) { NotYetBuilt("platform::PushKeys"); }
void StartConsole(int) { NotYetBuilt("platform::StartConsole"); }
void StopConsole() { NotYetBuilt("platform::StopConsole"); }
Presenter* ActivePresenter() { NotYetBuilt("platform::ActivePresenter"); }
void RefreshConsole(bool) { NotYetBuilt("platform::RefreshConsole"); }
void SuspendConsole() { NotYetBuilt("platform::SuspendConsole"); }
void ResumeConsole() { NotYetBuilt("platform::ResumeConsole"); }
void DumpScreen(const std::string&) { NotYetBuilt("platform::DumpScreen"); }
void DumpScreenIfAsked() { NotYetBuilt("platform::DumpScreenIfAsked"); }
std::string ScreenText() { NotYetBuilt("platform::ScreenText"); }
std::string ScreenAttributes() { NotYetBuilt("platform::ScreenAttributes"); }
void ResetConsole() { Screen = ConsoleState{}; }

char32_t Cp437ToUnicode(std::uint8_t) { NotYetBuilt("platform::Cp437ToUnicode"); }
void AppendUtf8(std::string&, std::uint8_t) { NotYetBuilt("platform::AppendUtf8"); }
std::optional<std::uint8_t> UnicodeToCp437(char32_t) { NotYetBuilt("platform::UnicodeToCp437"); }
std::optional<char32_t> Utf8Decoder::Feed(std::uint8_t) { NotYetBuilt("platform::Utf8Decoder::Feed"); }

void AddWaitSource(WaitSource*) { NotYetBuilt("platform::AddWaitSource"); }
void RemoveWaitSource(WaitSource*) { NotYetBuilt("platform::RemoveWaitSource"); }
void FlushWaitSources() { NotYetBuilt("platform::FlushWaitSources"); }
void WaitOnSources(int) { NotYetBuilt("platform::WaitOnSources"); }

}  // namespace tolven::platform
