#include "runtime/doorrun/exit_procedure.h"

#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/sysop_notes.h"
#include "platform/dos/dos.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/date_format.h"
#include "runtime/bbsfiles/language.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/status_line.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "util/text.h"

namespace tolven::doorrun {

namespace {

namespace dos = platform::dos;
using bbsfiles::BbsConfig;
using bbsfiles::Config;

util::Text LogFileName() {
  util::Text name = util::UpCaseText(Config.bbsConfig.get(BbsConfig::logFileName));
  if (const std::size_t at = name.find("*N"); at != std::string_view::npos) {
    name.erase(at, 2);
    name.insert(at, util::NumText(Door.NodeNumber));
  }
  return name;
}

std::string LogLine(std::string_view message) {
  std::string line = "> ";
  const bool dated = Config.bbsConfig.get(BbsConfig::logStyle) == 0;
  if (dated) {
    line += bbsfiles::FormatDate(platform::DateText(), 4).substr(0, 6);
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

util::Text HexWord(std::uint16_t word) {
  return util::Concat(util::HexByte(static_cast<std::uint8_t>(word >> 8)),
                      util::HexByte(static_cast<std::uint8_t>(word)));
}

}  // namespace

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

void ExitProcedure(const platform::ProgramEnd& end) {
  if (Door.DoorStarted) {
    Door.Ending = true;
    platform::RequestEnd();
    const std::uint8_t page = Drop.exitInfo.get(ExitInfo::statusPage);
    input::ShowStatusPage(10);
    Drop.exitInfo.set(ExitInfo::statusPage, page);

    if (end.exitCode > 0 && end.errorAddress) {
      // The failed operation the error comes from; a file whose open failed fails at its
      // first use as "file not open".
      const dos::FileFailure failure = dos::LastFileFailure();
      const int failed = dos::ErrorNumber(failure.error);
      const std::uint32_t address = *end.errorAddress;
      WriteLog(util::Concat("Runtime error ", util::NumText(end.exitCode), " at ",
                            HexWord(static_cast<std::uint16_t>(address >> 16)), ":",
                            HexWord(static_cast<std::uint16_t>(address)), " within door, back to the BBS."));
      if (failed != 0 && (failed == end.exitCode || end.exitCode == dos::ErrorNumber(dos::Error::FileNotOpen)))
        ReportProblem(dos::DescribeFailure(failure));
    }
    if (serial::CarrierPresent()) {
      output::Flush();
      serial::DrainOutput();
    }
    if (!Door.LocalMode) serial::ClosePort();
    bbsfiles::CloseLanguage();
    WriteExitInfo();
    output::RestoreStandardStreams();
    bbsfiles::ClearActivity();
  }
  platform::SoundOff();
  dos::OrRunError(dos::ChangeDir(Door.StartDirPlain));
}

void ServicePendingSignal() {
  if (platform::TakeDumpRequest()) platform::DumpScreenIfAsked();
  switch (platform::TakePendingSignal()) {
    case platform::PendingSignal::Hangup:
      WriteLog("Carrier lost.");
      platform::Halt(0);
    case platform::PendingSignal::Terminate:
      platform::Halt(0);
    case platform::PendingSignal::None:
      break;
  }
}

}  // namespace tolven::doorrun
