#include "runtime/bbsfiles/bbs_log.h"

#include <string>

#include "platform/console/clock.h"
#include "platform/console/sysop_notes.h"
#include "platform/dos/dos.h"
#include "runtime/serial/port.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/texts/date_format.h"
#include "util/text.h"

namespace tolven::bbsfiles {
namespace {

namespace dos = platform::dos;
using state::Door;

std::string LogLine(std::string_view message) {
  std::string line = "> ";
  const bool dated = state::Config.bbsConfig.get(state::BbsConfig::logStyle) == 0;
  if (dated) {
    line += texts::FormatDate(platform::DateText(), 4).substr(0, 6);
    line += ' ';
  }
  line += platform::TimeText(true, false).view();
  line += ' ';
  if (dated) {
    line += "RA";
    line += util::PadLeftWith(util::NumText(Door.NodeNumber), 2, '0').view();
  }
  line += ' ';
  line += message.substr(0, 255);
  return line;
}

}  // namespace

util::Text LogFileName() {
  util::Text name = util::UpCaseText(state::Config.bbsConfig.get(state::BbsConfig::logFileName));
  if (const std::size_t at = name.find("*N"); at != std::string_view::npos) {
    name.erase(at, 2);
    name.insert(at, util::NumText(Door.NodeNumber));
  }
  return name;
}

void WriteLog(std::string_view message) {
  const util::Text name = LogFileName();
  dos::TextFile log;
  // Appending creates the log when it is missing but never empties one, so the board's log
  // survives a failed append and nodes that log at the same moment all keep their lines.
  if (log.OpenAppendOrCreate(name) != dos::Error::Ok) return;
  static_cast<void>(log.WriteLine(LogLine(message)));
  static_cast<void>(log.Close());
}

void ReportProblem(std::string_view line) {
  WriteLog(line);
  platform::NoteForSysop(line, serial::CallerFd());
}

void ReportFileFailure() {
  // A copy: the log line written on the way may itself fail and be recorded.
  const dos::FileFailure failure = dos::LastFileFailure();
  if (failure.error != dos::Error::Ok) ReportProblem(dos::DescribeFailure(failure));
}

}  // namespace tolven::bbsfiles
