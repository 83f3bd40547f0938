/*
 * Takes the caller, the node and the link of a start from the board's drop file, and ends the
 * program with a message when that file or the settings file cannot be used. LocateBoardDrop picks
 * the file; ReadBoardDrop reads and parses it but only reports a problem, so it can also serve a
 * mere check. ReadBoardCaller acts on the result: it halts on a problem, else fills state::Door
 * and state::Drop. state::Door.StartDir has to be set before any of the three runs.
 */
#include "runtime/doorrun/board_start.h"

#include <algorithm>

#include "platform/dos/dos.h"
#include "platform/dos/drop_text.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_select.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/door_settings.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/output/device.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "util/text.h"

namespace tolven::doorrun {
namespace {

namespace dos = platform::dos;
using state::BbsConfig;
using state::Config;

// Does not return, and the functions below rely on that: after their call to it they go on without
// another test.
[[noreturn]] void StartFails(const std::string& why) {
  output::WriteLn(" \xFE " + why);
  bbsfiles::ReportProblem(why);
  platform::Halt(kStartFailureExitCode);
}

util::Text ExitInfoInStartDir() { return util::Concat(state::Door.StartDir, "EXITINFO.BBS"); }

bool VariableSet(std::uint8_t comPort) {
  // The port is passed counted from 0, so COM1 becomes 0. comPort is 1 to 8 here, as BoardCaller
  // starts it at 1, so the subtraction cannot wrap.
  return !dos::GetEnv(platform::port::LinkVariable(static_cast<std::uint16_t>(comPort - 1))).empty();
}

}  // namespace

std::optional<BoardDrop> LocateBoardDrop() {
  const std::string named = dos::GetEnv("DOOR_DROP");
  if (!named.empty()) {
    BoardDrop drop{dos::DosFormOf(named), FormatByName(named), 0, {}};
    // The file is opened here only when its name does not tell the format. A DOOR.SYS that cannot
    // be read therefore shows up in ReadBoardDrop, not here.
    if (!drop.format) {
      const dos::DropText text = dos::ReadDropText(drop.path);
      drop.format = text.problem.empty() ? FormatByLines(text.lines) : std::nullopt;
      if (!text.problem.empty())
        drop.problem = text.problem;
      else if (!drop.format)
        drop.problem = "neither its name nor its lines tell its format (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT)";
    }
    if (drop.format == DropFormat::DorInfo) {
      const char n = named[named.size() - 5];  // DORINFOn.DEF
      if (n >= '1' && n <= '9') drop.fileNode = static_cast<std::uint8_t>(n - '0');
    }
    return drop;
  }
  const std::optional<FoundDropFile> found = FindDropFile(state::Door.StartDir.str(), NodeOfStart());
  if (!found) return std::nullopt;
  return BoardDrop{found->path, found->format, found->fileNode, {}};
}

// An EXITINFO.BBS marks an RA board, which without its CONFIG.RA does not start, as ever.
bool BoardDropPresent() {
  // The variable alone is enough, even if its file cannot be read or an EXITINFO.BBS is there.
  if (!dos::GetEnv("DOOR_DROP").empty()) return true;
  return !dos::FindFirst(ExitInfoInStartDir()) && LocateBoardDrop().has_value();
}

void ReadBoardSettings() {
  if (!bbsfiles::ApplyDoorSettings()) StartFails(bbsfiles::DoorSettings.fileProblem);
}

void ReadProgramSettings() {
  if (!bbsfiles::ApplyProgramSettings()) StartFails(bbsfiles::DoorSettings.fileProblem);
}

BoardCallerRead ReadBoardDrop() {
  BoardCallerRead read;
  const std::optional<BoardDrop> drop = LocateBoardDrop();
  if (!drop) {
    read.problem =
        "no drop file in the start directory " +
        dos::DescribePath(state::Door.StartDir.str(), dos::ToLinuxPath(state::Door.StartDir.str()).value_or(""));
    return read;
  }
  // Filled before the checks below, so a failed read still tells which file was tried.
  read.drop = *drop;
  const dos::DropText text = dos::ReadDropText(drop->path);
  const std::string where = "drop file " + text.Where();
  // Past this test the format has a value, as LocateBoardDrop sets a problem whenever it finds
  // none. Dropping the test on drop->problem would break the dereference below.
  if (!drop->problem.empty() || !text.problem.empty()) {
    read.problem = where + ": " + (drop->problem.empty() ? text.problem : drop->problem);
    return read;
  }
  read.caller = ParseDropFile(*drop->format, text.lines);
  if (!read.caller.problem.empty()) read.problem = where + ": " + read.caller.problem;
  return read;
}

void ReadBoardCaller() {
  // An EXITINFO.BBS in the start directory is the caller as on an RA board.
  const bool exitInfoGiven = dos::FindFirst(ExitInfoInStartDir());
  // Set before anything can fail, so that an end on a bad file writes nothing back either.
  state::Drop.CallerFromBoardFile = !exitInfoGiven;
  const BoardCallerRead read = ReadBoardDrop();
  // Holds with an EXITINFO.BBS too: the drop file must still be readable, as the port and the node
  // are taken from it.
  if (!read.problem.empty()) StartFails(read.problem);
  const BoardCaller& caller = read.caller;
  state::Drop.BoardDropFile = read.drop.path;
  state::Drop.ComPort = caller.comPort;
  state::Drop.DorInfoRead = true;

  // The file's own node wins, then the one the start names, then the one in a DORINFOn.DEF's name.
  // DORINFO3.DEF with /N:5 gives 5, without it 3, and with no node anywhere the result is 1.
  std::uint8_t node = caller.node;
  if (node == 0) node = NodeOfStart();
  if (node == 0) node = read.drop.fileNode;
  state::Door.NodeNumber = node == 0 ? std::uint8_t{1} : node;

  // A link the sysop set always wins, also over a drop file that says the call is local.
  const bool linkSet = VariableSet(caller.comPort);
  if (*read.drop.format == DropFormat::Door32 && !linkSet) platform::port::UseDoor32ForUnsetLink(read.drop.path);

  // The caller then comes from ReadExitInfo, and the name, time and security of the drop file are
  // not used.
  if (exitInfoGiven) {
    ReadExitInfo();
    return;
  }
  state::ExitInfo& exitInfo = state::Drop.exitInfo;
  // A set link turns a call the file names local into a remote one. The parser left its speed at
  // 0, which would still mark it as local, so the default speed takes its place.
  const bool local = caller.local && !linkSet;
  exitInfo.set(state::ExitInfo::baud, local ? std::uint16_t{0} : caller.speed == 0 ? kDefaultSpeed : caller.speed);
  exitInfo.set(state::ExitInfo::timeLeft, caller.minutesLeft);
  exitInfo.set(state::ExitInfo::statusPage, std::uint8_t{1});  // the sysop sees the caller's status line
  auto user = exitInfo.User();
  user.set(state::UserRecord::name, std::string_view(caller.name));
  user.set(state::UserRecord::handle, std::string_view(caller.alias));
  user.set(state::UserRecord::location, std::string_view(caller.location));
  user.set(state::UserRecord::security, caller.security);
  user.set(state::UserRecord::screenLength, caller.screenLength);
  user.set(state::UserRecord::language, std::uint8_t{1});
  user.set(state::UserRecord::dateFormat, std::uint8_t{1});
  // An AVATAR caller gets both 0x08 here and 0x02 below, an ANSI caller 0x08 alone and an ASCII
  // caller neither.
  user.set(state::UserRecord::attribute1, caller.emulation == Emulation::Ascii ? std::uint8_t{0} : std::uint8_t{0x08});
  user.set(state::UserRecord::attribute2, caller.emulation == Emulation::Avatar ? std::uint8_t{0x02} : std::uint8_t{0});
  // The drop file's board name only fills a gap; a system name already configured stays.
  if (Config.bbsConfig.get(BbsConfig::systemName).empty())
    Config.bbsConfig.set(BbsConfig::systemName, std::string_view(caller.boardName));
  TakeEmulationFromUser();
  state::Drop.ExitInfoRead = true;
}

}  // namespace tolven::doorrun
