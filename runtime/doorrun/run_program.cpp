// Running an external program from the door. Around the run the door hands over its state:
// the drop file is written so the program sees the current time left, the status line goes
// off, the port is released (the program finds the link in its environment) and the sysop's
// terminal is given to the program; afterwards everything is taken back and the drop file,
// which the program may have changed, is read again.
//
// The program runs without any shell: the command line is split into the program and its
// arguments, so a value a star code puts in (the caller's name, say) is only ever argument text.
#include "runtime/doorrun/run_program.h"

#include <string>

#include "platform/console/console.h"
#include "platform/console/program_terminal.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/caller_port.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "util/text.h"

namespace tolven::doorrun {
namespace {

namespace dos = platform::dos;

enum class Where { DoorStreams, SysopTerminal, ConsoleTerminal };

Where WhereToRun(state::ProgramKind kind) {
  if (platform::ActivePresenter() != nullptr) {
    return kind == state::ProgramKind::Shell ? Where::SysopTerminal : Where::DoorStreams;
  }
  if (kind == state::ProgramKind::Shell)
    return platform::ConsolesAttached() ? Where::ConsoleTerminal : Where::DoorStreams;
  return serial::CallerOnStandardStreams() ? Where::DoorStreams : Where::ConsoleTerminal;
}

using bbsfiles::Node;
using state::UserOnRecord;
using util::Text;

constexpr std::size_t kReplacementLimit = 40;

Text FirstName(std::string_view name) {
  const std::size_t space = name.find(' ');
  return space == std::string_view::npos ? Text(name) : Text(name.substr(0, space));
}

Text LastName(std::string_view name) {
  const std::size_t space = name.find(' ');
  return space == std::string_view::npos ? Text(name) : Text(name.substr(space + 1));
}

// The replacement for code letter `code` (upper case); false when it is no star code.
bool Replacement(char code, Text& value, StarCodeExpansion& effects) {
  const auto& info = state::Drop.exitInfo;
  const Text name = info.User().get(state::UserRecord::name);
  switch (code) {
    case 'B': value = util::NumText(info.get(state::ExitInfo::baud)); return true;
    case 'C': value = std::string_view(dos::GetEnv("COMSPEC")); return true;
    case 'F': value = FirstName(name); return true;
    case 'G': value = state::Drop.AnsiMode ? "1" : "0"; return true;
    case 'L': value = LastName(name); return true;
    case 'N': value = util::NumText(state::Door.NodeNumber); return true;
    case 'P': value = util::NumText(state::Drop.ComPort); return true;
    case 'R': value = std::string_view(std::to_string(info.get(state::ExitInfo::userRecordNo))); return true;
    case 'T': value = util::NumText(info.get(state::ExitInfo::timeLeft)); return true;
    case 'H':
      effects.keepPort = true;
      value.clear();
      return true;
    case '#':
      effects.clearWantsChat = true;
      value.clear();
      return true;
    case 'M':
    case 'A':
    case 'D':
    case '!':
    case '0':
    case '1': value.clear(); return true;
    default: return false;
  }
}

struct ProgramAndParameters {
  Text program, parameters;
};

ProgramAndParameters Split(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

// Runs the program where WhereToRun says, and waits for it: its exit code, or the DOS error
// that kept it from starting.
struct RunOutcome {
  dos::Error error = dos::Error::Ok;
  int exitCode = -1;
};

RunOutcome Run(const ProgramAndParameters& command, const std::vector<std::string>& environment,
               state::ProgramKind kind) {
  const Where where = WhereToRun(kind);
  RunOutcome outcome;
  if (where != Where::ConsoleTerminal) {
    outcome.error =
        dos::Execute(command.program, command.parameters, environment,
                     where == Where::SysopTerminal ? dos::ChildStreams::SysopTerminal : dos::ChildStreams::Inherit,
                     &outcome.exitCode);
    return outcome;
  }
  outcome.exitCode = platform::RunOnConsoleTerminal(
      [&](const std::string& terminal) {
        pid_t child = -1;
        outcome.error = dos::StartOnTerminal(command.program, command.parameters, environment, terminal, child);
        return outcome.error == dos::Error::Ok ? child : -1;
      },
      kind == state::ProgramKind::Shell);
  return outcome;
}

void ChangeDirOrFail(std::string_view dir) { dos::OrRunError(dos::ChangeDir(dir)); }

}  // namespace

StarCodeExpansion ExpandStarCodes(std::string_view commandLine) {
  StarCodeExpansion result;
  Text& line = result.commandLine;
  line = commandLine;
  std::size_t i = 0;
  while (i + 1 < line.size()) {
    Text value;
    if (line[i] == '*' && Replacement(util::UpCaseChar(line[i + 1]), value, result)) {
      value.resize(std::min(value.size(), kReplacementLimit));
      line = util::Concat(line.substr(0, i), value, line.substr(i + 2));
      i += value.size();
    } else {
      ++i;
    }
  }
  return result;
}

ProgramResult RunProgram(std::string_view commandLine, state::ProgramKind kind) {
  const std::uint8_t onStatus = Node.NodeRecord.get(UserOnRecord::onStatus);
  const Text onStatusText = Node.NodeRecord.get(UserOnRecord::onStatusText);
  const StarCodeExpansion expansion = ExpandStarCodes(commandLine);
  const bool wasFrozen = input::Watch.TimeFrozen;
  input::Watch.TimeFrozen = true;

  WriteExitInfo();
  input::ShowStatusPage(10);
  const std::string returnDir = dos::CurrentDir();
  ChangeDirOrFail(state::Door.StartDirPlain);
  const ProgramAndParameters command = Split(expansion.commandLine);
  bbsfiles::WriteNodeRecord();

  std::vector<std::string> environment;
  if (std::string link = serial::InheritedLinkEnv(); !link.empty()) environment.push_back(std::move(link));
  const bool releasePort = !expansion.keepPort;
  // The caller gets the door's text before the program's: closing the port sends it, and a port
  // kept open is drained first.
  if (releasePort) {
    serial::ClosePort();
  } else {
    serial::DrainOutput();
  }
  platform::SuspendConsole();
  RunOutcome outcome;
  if (!command.program.empty()) outcome = Run(command, environment, kind);
  platform::ResumeConsole();
  platform::RefreshConsole(true);
  if (releasePort && !state::Door.LocalMode && !state::Drop.exitInfo.User().get(state::UserRecord::name).empty()) {
    serial::SetPortNumber(static_cast<std::uint16_t>(state::Drop.ComPort - 1));
    OpenCallerPort();
  }
  input::Keys.IdleTicks = 0;
  input::Keys.IdleTicksAtLastCall = 0;
  ChangeDirOrFail(returnDir);

  ReadExitInfo();
  if (expansion.clearWantsChat) state::Drop.exitInfo.set(state::ExitInfo::wantsChat, false);
  input::RedrawStatusPage(state::Drop.exitInfo.get(state::ExitInfo::statusPage));
  input::Watch.TimeFrozen = wasFrozen;
  if (onStatus == 255) Node.NodeRecord.set(UserOnRecord::onStatusText, onStatusText);
  Node.NodeRecord.set(UserOnRecord::onStatus, onStatus);
  bbsfiles::WriteNodeRecord();
  if (command.program.empty()) return {};
  if (outcome.error != dos::Error::Ok) {
    bbsfiles::WriteLog(util::Concat("Could not run ", command.program, " (DOS error ",
                                    util::NumText(dos::ErrorNumber(outcome.error)), ")"));
    return {};
  }
  return {.started = true, .exitCode = outcome.exitCode};
}

}  // namespace tolven::doorrun
