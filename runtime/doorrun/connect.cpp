#include "runtime/doorrun/connect.h"

#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/state/hooks.h"
#include "runtime/texts/date_format.h"
#include "runtime/texts/language.h"

namespace tolven::doorrun {

void ConnectRuntime() {
  runtime::Hooks& hooks = runtime::hooks;
  hooks.pollInput = input::PollInput;
  hooks.readKey = input::DoorReadKey;
  hooks.flushInput = input::FlushInput;
  hooks.waitForKeyIn = input::WaitForKeyIn;
  hooks.delay = input::DoorDelay;
  hooks.redrawStatusPage = input::RedrawStatusPage;
  hooks.text = bbsfiles::GetText;
  hooks.formatDate = bbsfiles::FormatDate;
  hooks.formatFlags = [](std::uint8_t flags) { return util::Text(bbsfiles::FormatFlags(flags)); };
  hooks.showFile = bbsfiles::ShowNamedFile;
  hooks.runProgram = RunProgram;
}

}  // namespace tolven::doorrun
