#include "runtime/doorrun/drop_files.h"

#include <optional>
#include <string>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "util/text.h"

namespace tolven::doorrun {

namespace {

namespace dos = platform::dos;

constexpr std::size_t kDorInfoLineLength = 80;

}  // namespace

void TakeEmulationFromUser() {
  const auto user = state::Drop.exitInfo.User();
  state::Drop.AnsiMode = (user.get(state::UserRecord::attribute1) & 0x08) != 0;
  state::Drop.AvatarMode = (user.get(state::UserRecord::attribute2) & 0x02) != 0;
  // Only a BBS terminal program speaks AVATAR; a caller on an xterm-class terminal gets ANSI.
  if (state::Drop.AvatarMode && serial::CallerOnXterm()) {
    state::Drop.AvatarMode = false;
    state::Drop.AnsiMode = true;
  }
  // A terminal that answered the probe speaks ANSI, whatever the caller's setting says.
  if (!state::Drop.AvatarMode && serial::CallerTerminalAnswered()) state::Drop.AnsiMode = true;
}

void SetEmulation(bool ansi, bool avatar) {
  state::Drop.AnsiMode = ansi;
  state::Drop.AvatarMode = avatar;
}

void ReadExitInfo() {
  // A caller from a board's own drop file has no EXITINFO.BBS to take changes back from.
  if (state::Drop.CallerFromBoardFile) return;
  if (state::Door.BbsState == state::BbsKind::None && !state::Drop.ExitInfoWritten) return;
  dos::File file;
  if (file.Open(state::Drop.ExitInfoPath, dos::kReadDenyWrite, 1) != dos::Error::Ok) {
    output::WriteLn("\xFE Error opening EXITINFO.BBS! (READ)");
    bbsfiles::ReportFileFailure();
    platform::Halt(platform::kStartFailedExitCode);
  }
  dos::OrRunError(file.ReadBytes(state::Drop.exitInfo.data(), state::ExitInfo::kSize));
  dos::OrRunError(file.Close());
  if (state::Drop.exitInfo.get(state::ExitInfo::timeLeft) == 0)
    state::Drop.exitInfo.set(state::ExitInfo::timeLeft, std::uint16_t{1});
  TakeEmulationFromUser();
  state::Drop.ExitInfoRead = true;
}

void WriteExitInfo() {
  // A board's own drop file stays as the board wrote it, and no EXITINFO.BBS is made beside it.
  if (state::Drop.CallerFromBoardFile) return;
  if (!state::Drop.ExitInfoRead) platform::Halt(0);
  dos::File file;
  if (file.Open(state::Drop.ExitInfoPath, dos::kReadWriteExclusive, 1) != dos::Error::Ok) {
    output::WriteLn(util::Concat("Error while opening: ", state::Drop.ExitInfoPath, " (Write)"));
    output::WriteLn("Please check this out and run again.");
    output::Write("\a\a\a");
    bbsfiles::ReportFileFailure();
    platform::Halt(0);
  }
  state::Drop.exitInfo.set(state::ExitInfo::writtenAt, platform::TimeText(false, false));
  dos::OrRunError(file.Write(state::Drop.exitInfo.data(), state::ExitInfo::kSize));
  dos::OrRunError(file.Close());
  state::Drop.ExitInfoWritten = true;
}

util::Text DorInfoPath() {
  const util::Text dir = state::Config.bbsConfig.get(state::BbsConfig::multiLine) ? util::Text(state::Door.StartDir)
                                                                                  : state::Config.BbsSystemDir;
  return util::Concat(dir, "DorInfo1.Def");
}

void ReadDorInfo() {
  const util::Text path = DorInfoPath();
  dos::TextFile file;
  if (file.OpenRead(path) != dos::Error::Ok) {
    state::Drop.DorInfoProblem = "DORINFO1.DEF not found at " + dos::DescribeFailure(dos::LastFileFailure());
    return;
  }
  std::string line;
  for (int i = 0; i < 4; ++i) dos::OrRunError(file.ReadLine(line, kDorInfoLineLength));
  // The fourth line reads COM followed by the port digit; without a digit there is no port.
  state::Drop.ComPort = line.size() >= 4 ? static_cast<std::uint8_t>(line[3] - '0') : std::uint8_t{0};
  state::Drop.DorInfoRead = true;
  static_cast<void>(file.Close());
  if (state::Drop.ComPort == 0) {
    const std::optional<std::string> linuxPath = dos::ToLinuxPath(path);
    state::Drop.DorInfoProblem = "DORINFO1.DEF at " + dos::ExpandPath(path) + (linuxPath ? " = " + *linuxPath : "") +
                                 " names no COM port (its fourth line is \"" + line + "\")";
  }
}

}  // namespace tolven::doorrun
