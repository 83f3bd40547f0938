#include "runtime/doorrun/connect.h"

#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/state/hooks.h"

namespace tolven::doorrun {

void ConnectRuntime() {
  runtime::Hooks& hooks = runtime::hooks;
  hooks.pollInput = input::PollInput;
  hooks.readKey = input::DoorReadKey;
  hooks.flushInput = input::FlushInput;
  hooks.waitForKeyIn = input::WaitForKeyIn;
  hooks.delay = input::DoorDelay;
  hooks.redrawStatusPage = input::RedrawStatusPage;
  hooks.showFile = bbsfiles::ShowNamedFile;
  hooks.runProgram = RunProgram;
}

}  // namespace tolven::doorrun
