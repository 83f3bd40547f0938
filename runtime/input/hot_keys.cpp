// The sysop's hot keys. Each handler runs from inside the key poll with the guard cleared and
// no stop keys armed. The prompts of the paging and security keys read the local keyboard
// directly, so nothing else is served while the sysop types.
#include "runtime/input/hot_keys.h"
#include "runtime/input/chat.h"

#include <random>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/windows.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/services.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::input {

namespace {

using state::BbsConfig;
using state::Config;
using state::Door;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;

constexpr std::uint8_t kBackspace = 0x08, kEnter = 0x0D, kEsc = 0x1B;

std::uint8_t CurrentPage() { return Drop.exitInfo.get(ExitInfo::statusPage); }

// One key of the local keyboard, read directly. An extended key's scan code is read with it
// and the key answered as 0, so that a scan code is never taken for a letter or digit.
std::uint8_t ReadLocalKeyDirectly() {
  const std::uint8_t key = platform::ReadKey();
  if (key == 0) platform::ReadKey();
  return key;
}

// Writes a prompt line on status row 24 or 25 in the status colours, filled to 80 columns;
// the attribute in force comes back after.
void WriteStatusRow(int row, std::string_view text) {
  const platform::ScopedTextAttr status(
      platform::PcAttribute(Config.bbsConfig.get(BbsConfig::statusFore), Config.bbsConfig.get(BbsConfig::statusBack)));
  platform::WriteScreenAt(0, row - 1, util::PadRight(text, 80));
}

// A draw of SendRandomCharacters, biased toward control and low characters; never one that
// the output path would act on (a wait, a value or file code, a clear, an AVATAR sequence, a
// backtick code, or Ctrl-X, which would start gathering a command line to run).
std::uint8_t RandomCharacter(std::minstd_rand& random) {
  constexpr std::string_view kNever{"\x01\x06\x0B\x0C\x11\x13\x16\x17\x18\x19\x1A\x60", 12};
  std::uniform_int_distribution<int> draw(0, 254);
  for (;;) {
    int r = draw(random);
    if (r > 32) r = draw(random);
    if (r > 32) r = draw(random);
    if (kNever.find(static_cast<char>(r)) == std::string_view::npos) return static_cast<std::uint8_t>(r);
  }
}

}  // namespace

void InitHotKeys() {
  HotKeys.HotKeyTable = {};
  auto& table = HotKeys.HotKeyTable;
  table[0x10] = QuitToBbs;             // Alt-Q
  table[0x18] = PagingOptions;         // Alt-O
  table[0x1F] = ChangeSecurity;        // Alt-S
  table[0x22] = SendRandomCharacters;  // Alt-G
  table[0x23] = HangUp;                // Alt-H
  table[0x24] = DosShell;              // Alt-J
  table[0x26] = LockOutCaller;         // Alt-L
  table[0x31] = ToggleSysopNext;       // Alt-N
  table[0x48] = AddMinute;             // Up
  table[0x50] = TakeMinute;            // Down
  for (int n = 1; n <= 10; ++n)
    table[0x67 + static_cast<std::size_t>(n)] = [n] { RunFunctionKey(n); };  // Alt-F1..Alt-F10
  HotKeys.SysopChatHook = Chat;
  HotKeys.HotKeysEnabled = true;
  Watch.TimeFrozen = false;
}

void QuitToBbs() { platform::Halt(0); }

void PagingOptions() {
  platform::SoundOff();
  WriteStatusRow(24, "Paging options: Paging Hours/Off/oN. (H/O/N)");
  WriteStatusRow(25, "");
  constexpr std::string_view kChoices = "HON";
  for (;;) {
    const char key = util::UpCaseChar(static_cast<char>(ReadLocalKeyDirectly()));
    if (key == kEsc) break;
    const std::size_t choice = kChoices.find(key);
    if (key != 0 && choice != std::string_view::npos) {
      bbsfiles::WritePagingState(static_cast<std::uint8_t>(choice + 1));
      break;
    }
  }
  RedrawStatusPage(CurrentPage());
}

void ChangeSecurity() {
  std::uint32_t value = Drop.exitInfo.User().get(UserRecord::security);
  bool firstKey = true;
  std::uint8_t key = 0;
  WriteStatusRow(25, "");
  do {
    WriteStatusRow(24, util::Concat("Enter new security: ", util::NumText(static_cast<std::int32_t>(value)), "_"));
    do {
      key = ReadLocalKeyDirectly();
    } while (key != kBackspace && key != kEnter && key != kEsc && (key < '0' || key > '9'));
    if (firstKey && key != kBackspace && key != kEnter) value = 0;
    if (key == kBackspace) {
      value /= 10;
    } else if (key >= '0' && key <= '9') {
      const std::uint32_t longer = value * 10 + (key - '0');
      if (longer <= 65535) value = longer;
    }
    firstKey = false;
  } while (key != kEnter && key != kEsc);
  if (key == kEnter) bbsfiles::ApplySecurityLevel(static_cast<std::uint16_t>(value));
  RedrawStatusPage(CurrentPage());
}

void SendRandomCharacters() {
  std::minstd_rand random(platform::TickCount() + 1);
  for (int i = 0; i < 51; ++i) {
    const char ch = static_cast<char>(RandomCharacter(random));
    output::Write(std::string_view(&ch, 1));
    output::Flush();
  }
}

void HangUp() {
  if (Door.LocalMode) platform::Halt(0);
  serial::SetDtr(false);
}

void DosShell() {
  // A shell inheriting the door's standard streams would read the caller's keys and answer
  // the caller when the caller's link is on them: with no terminal and no console to run the
  // shell on, the sysop's shell is refused then.
  if (platform::ActivePresenter() == nullptr && !platform::ConsolesAttached() && serial::CallerOnStandardStreams()) {
    WriteStatusRow(24, "No DOS shell: the caller is on the door's standard input and output.");
    WriteStatusRow(25, "");
    return;
  }
  output::Write(Door.ShellLeaveText);
  output::Flush();
  auto screen = output::SaveScreenRect(1, 1, 80, 25);
  ShowStatusPage(10);
  platform::ClrScr();
  state::ProgramRunnerService().RunProgram(Config.bbsConfig.get(BbsConfig::shellHook) ? "*C*M" : "*C",
                                           state::ProgramKind::Shell);
  output::RestoreScreenRect(std::move(screen));
  output::Write(Door.ShellBackText);
  output::Flush();
}

void LockOutCaller() {
  state::SetSecurity(0);
  platform::RequestEnd();
  if (!Door.LocalMode) serial::PurgeOutput();
  output::SetStopKeys("");
  // Attribute 255 first, so that light grey is sent even when the runtime already holds 7.
  output::Write("`a255:`a7:");
  output::Flush();
  output::ClearScreen();
  if (bbsfiles::DisplayFile("LockOut", "", 0) != 0) output::WriteLn(texts::GetText(texts::kTextAccessSuspended));
  bbsfiles::WriteLog("User disconnected after lockout message.");
  serial::DrainOutput();
  // In steps that fit a signed 16-bit count, so that a large time left is never added instead.
  for (std::uint16_t left = Drop.exitInfo.get(ExitInfo::timeLeft); left > 0;
       left = Drop.exitInfo.get(ExitInfo::timeLeft)) {
    const std::uint16_t step = std::min<std::uint16_t>(left, 32767);
    AdjustMinutes(static_cast<std::int16_t>(-step));
  }
  serial::SetDtr(false);
  platform::Halt(0);
}

void ToggleSysopNext() {
  state::ToggleSysopNext();
  ShowStatusPage(1, PageRedraw::Always);
}

void AddMinute() {
  AdjustMinutes(1);
  ShowStatusPage(1);
}

void TakeMinute() {
  Watch.MinuteTicks = kTicksPerMinute;
  ShowStatusPage(1);
  DoorRunWatch();
}

void RunFunctionKey(int n) {
  if (n < 1 || n > 10) return;
  util::Text command = util::Trim(Config.bbsConfig.get(state::FunctionKey(n)));
  if (command.empty() || command[0] == '?') return;
  if (command[0] == '#') {
    command.erase(0, 1);
    bbsfiles::DisplayFile(command, "sS", 1);
    return;
  }
  output::ClearScreen();
  output::WriteLn(texts::GetText(texts::kTextFunctionKeyCommand));
  state::ProgramRunnerService().RunProgram(command, state::ProgramKind::Program);
}

}  // namespace tolven::input
