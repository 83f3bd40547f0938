/*
 * Winds the door down when the program ends. Once the door has started, the status line goes off,
 * a runtime error is logged, pending output is sent, the port is closed and the drop file is
 * written back, in that order. An end before that point only silences the sound and returns to the
 * start directory.
 */
#include "runtime/doorrun/exit_procedure.h"

#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/sysop_notes.h"
#include "platform/dos/dos.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/input/status_line.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/texts/date_format.h"
#include "runtime/texts/language.h"
#include "util/text.h"

namespace tolven::doorrun {

namespace {

namespace dos = platform::dos;
using state::BbsConfig;
using state::Config;

// High byte first, so an error address of 0x12345678 is logged as its two words, 1234:5678.
util::Text HexWord(std::uint16_t word) {
  return util::Concat(util::HexByte(static_cast<std::uint8_t>(word >> 8)),
                      util::HexByte(static_cast<std::uint8_t>(word)));
}

}  // namespace

void ExitProcedure(const platform::ProgramEnd& end) {
  if (state::Door.DoorStarted) {
    state::Door.Ending = true;
    platform::RequestEnd();
    // Page 10 is shown only to take the status line off; the earlier page goes back into the
    // record so that WriteExitInfo saves that one.
    const std::uint8_t page = state::Drop.exitInfo.get(state::ExitInfo::statusPage);
    input::ShowStatusPage(10);
    state::Drop.exitInfo.set(state::ExitInfo::statusPage, page);

    if (end.exitCode > 0 && end.errorAddress) {
      // The failed operation the error comes from; a file whose open failed fails at its
      // first use as "file not open".
      const dos::FileFailure failure = dos::RunErrorFailure();
      const int failed = dos::ErrorNumber(failure.error);
      const std::uint32_t address = *end.errorAddress;
      bbsfiles::WriteLog(util::Concat("Runtime error ", util::NumText(end.exitCode), " at ",
                                      HexWord(static_cast<std::uint16_t>(address >> 16)), ":",
                                      HexWord(static_cast<std::uint16_t>(address)), platform::RunErrorSourceText(end),
                                      " within door, back to the BBS."));
      if (failed != 0 && (failed == end.exitCode || end.exitCode == dos::ErrorNumber(dos::Error::FileNotOpen)))
        bbsfiles::ReportProblem(dos::DescribeFailure(failure));
    }
    // Flush comes before the drain, and both before ClosePort, while the link is still open to
    // carry the text.
    if (serial::CarrierPresent()) {
      output::Flush();
      serial::DrainOutput();
    }
    if (!state::Door.LocalMode) serial::ClosePort();
    texts::CloseLanguage();
    // A drop file that was never read is not written back, and the end keeps its code.
    if (!state::Drop.ExitInfoRead) throw end;
    // WriteExitInfo would itself halt with code 0 on an unread record, losing the real exit code;
    // the throw above prevents that and skips all steps below.
    WriteExitInfo();
    output::RestoreStandardStreams();
    bbsfiles::ClearActivity();
  }
  platform::SoundOff();
  dos::OrRunError(dos::ChangeDir(state::Door.StartDirPlain));
}

}  // namespace tolven::doorrun
