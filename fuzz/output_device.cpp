// The output device as the program drives it: bytes written through output::Write and WriteLn
// pass the AVATAR recogniser, the inline code interpreter, the caller's link and the local ANSI
// renderer together.
//
// Input: byte 0 picks the door (bit 0: a caller on a link rather than a local call; bit 1:
// AVATAR rather than ANSI; bit 2: every other write is a write-line; bits 4-7: the status page
// shown, 10 and above meaning none); byte 1 is the length of each write operation (0 counts as
// 256), so codes and sequences are split across writes; the rest is the text.
//
// The door's waits end on their own: the sysop's Enter is always there for Ctrl-A, time passes
// as the program works so a Ctrl-W pause, a long pattern repeat or a wait for a key stops when
// the caller's time is up, text commands (Ctrl-X) are off and files named in the text are not
// opened.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/console/console.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/inline_codes.h"

namespace {

using namespace tolven;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;

void StartDoorFor(std::uint8_t setup, fuzz::DiscardingPort& port) {
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  state::Door.ProgramDir = scratch.Dos();
  state::Door.StartDir = scratch.Dos();
  state::Door.StartDirPlain = scratch.Dos();
  state::Door.BbsState = state::BbsKind::RA;
  bbsfiles::SetConfigDefaults();
  state::Config.bbsConfig.set(state::BbsConfig::logFileName, "Z:\\DEV\\NULL");
  state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, false);

  const bool remote = setup & 0x01;
  const bool avatar = setup & 0x02;
  auto& info = Drop.exitInfo;
  info.set(ExitInfo::baud, static_cast<std::uint16_t>(remote ? 14400 : 0));
  info.set(ExitInfo::timeLeft, std::uint16_t{1});
  info.User().set(UserRecord::name, "Fuzz Caller");
  info.User().set(UserRecord::attribute1, std::uint8_t{0x08});
  info.User().set(UserRecord::attribute2, static_cast<std::uint8_t>(avatar ? 0x02 : 0x00));
  info.User().set(UserRecord::screenLength, std::uint16_t{24});
  Drop.ExitInfoRead = true;
  doorrun::TakeEmulationFromUser();

  state::Door.LocalMode = !remote;
  state::Door.DoorStarted = true;
  if (remote) fuzz::ConnectCaller(port);
  output::InstallOutputDevice();
  input::HotKeys.TimeWarningHook = input::DefaultTimeWarningHook;
  input::HotKeys.InactivityHook = input::DefaultInactivityHook;
  // Node messages and files named by Ctrl-K "!" are never opened from fuzz text.
  output::Codes.UntrustedText = true;
  input::RedrawStatusPage(static_cast<std::uint8_t>(std::min(setup >> 4, 10)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  fuzz::ScratchDir::Get();
  ResetRuntimeState();
  fuzz::WorkingClock clock(1, 16);
  platform::SetClock(&clock);
  fuzz::DiscardingPort port;

  const std::uint8_t setup = data[0];
  const std::size_t piece = data[1] == 0 ? 256 : data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  fuzz::RunUntilEnd([&] {
    StartDoorFor(setup, port);
    bool asLine = false;
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::string_view part = text.substr(at, piece);
      if (asLine) {
        output::WriteLn(part);
      } else {
        output::Write(part);
      }
      if (setup & 0x04) asLine = !asLine;
    }
    output::Flush();
  });

  // Whatever the text did, the cursor is on the screen.
  const platform::ConsoleState& screen = platform::Screen;
  if (screen.cursorColumn < 1 || screen.cursorColumn > platform::kScreenColumns || screen.cursorRow < 1 ||
      screen.cursorRow > platform::kScreenRows)
    std::abort();

  ResetRuntimeState();
  return 0;
}
