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
  const auto user = Drop.exitInfo.User();
  Drop.AnsiMode = (user.get(UserRecord::attribute1) & 0x08) != 0;
  Drop.AvatarMode = (user.get(UserRecord::attribute2) & 0x02) != 0;
  // Only a BBS terminal program speaks AVATAR; a caller on an xterm-class terminal gets ANSI.
  if (Drop.AvatarMode && serial::CallerOnXterm()) {
    Drop.AvatarMode = false;
    Drop.AnsiMode = true;
  }
  // A terminal that answered the probe speaks ANSI, whatever the caller's setting says.
  if (!Drop.AvatarMode && serial::CallerTerminalAnswered()) Drop.AnsiMode = true;
}

void SetEmulation(bool ansi, bool avatar) {
  Drop.AnsiMode = ansi;
  Drop.AvatarMode = avatar;
}

void ReadExitInfo() {
  // A caller from a board's own drop file has no EXITINFO.BBS to take changes back from.
  if (Drop.CallerFromBoardFile) return;
  if (Door.BbsState == BbsKind::None && !Drop.ExitInfoWritten) return;
  dos::File file;
  if (file.Open(Drop.ExitInfoPath, dos::kReadDenyWrite, 1) != dos::Error::Ok) {
    output::WriteLn("\xFE Error opening EXITINFO.BBS! (READ)");
    bbsfiles::ReportFileFailure();
    platform::Halt(platform::kStartFailedExitCode);
  }
  dos::OrRunError(file.ReadBytes(Drop.exitInfo.data(), ExitInfo::kSize));
  dos::OrRunError(file.Close());
  if (Drop.exitInfo.get(ExitInfo::timeLeft) == 0) Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{1});
  TakeEmulationFromUser();
  Drop.ExitInfoRead = true;
}

void WriteExitInfo() {
  // A board's own drop file stays as the board wrote it, and no EXITINFO.BBS is made beside it.
  if (Drop.CallerFromBoardFile) return;
  if (!Drop.ExitInfoRead) platform::Halt(0);
  dos::File file;
  if (file.Open(Drop.ExitInfoPath, dos::kReadWriteExclusive, 1) != dos::Error::Ok) {
    output::WriteLn(util::Concat("Error while opening: ", Drop.ExitInfoPath, " (Write)"));
    output::WriteLn("Please check this out and run again.");
    output::Write("\a\a\a");
    bbsfiles::ReportFileFailure();
    platform::Halt(0);
  }
  Drop.exitInfo.set(ExitInfo::writtenAt, platform::TimeText(false, false));
  dos::OrRunError(file.Write(Drop.exitInfo.data(), ExitInfo::kSize));
  dos::OrRunError(file.Close());
  Drop.ExitInfoWritten = true;
}

util::Text DorInfoPath() {
  const util::Text dir = bbsfiles::Config.bbsConfig.get(bbsfiles::BbsConfig::multiLine) ? util::Text(Door.StartDir)
                                                                                        : bbsfiles::Config.BbsSystemDir;
  return util::Concat(dir, "DorInfo1.Def");
}

void ReadDorInfo() {
  const util::Text path = DorInfoPath();
  dos::TextFile file;
  if (file.OpenRead(path) != dos::Error::Ok) {
    Drop.DorInfoProblem = "DORINFO1.DEF not found at " + dos::DescribeFailure(dos::LastFileFailure());
    return;
  }
  std::string line;
  for (int i = 0; i < 4; ++i) dos::OrRunError(file.ReadLine(line, kDorInfoLineLength));
  // The fourth line reads COM followed by the port digit; without a digit there is no port.
  Drop.ComPort = line.size() >= 4 ? static_cast<std::uint8_t>(line[3] - '0') : std::uint8_t{0};
  Drop.DorInfoRead = true;
  static_cast<void>(file.Close());
  if (Drop.ComPort == 0) {
    const std::optional<std::string> linuxPath = dos::ToLinuxPath(path);
    Drop.DorInfoProblem = "DORINFO1.DEF at " + dos::ExpandPath(path) + (linuxPath ? " = " + *linuxPath : "") +
                          " names no COM port (its fourth line is \"" + line + "\")";
  }
}

}  // namespace tolven::doorrun
