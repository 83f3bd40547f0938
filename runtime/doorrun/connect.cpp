/*
 * Fills the table of services through which lower floors call input, file display and program
 * running, and sends platform diagnostics to the BBS log.
 */
#include "runtime/doorrun/connect.h"

#include "platform/console/diagnostics.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/state/services.h"

namespace tolven::doorrun {
namespace {

struct DoorProgramRunner final : state::ProgramRunner {
  void RunProgram(std::string_view commandLine, state::ProgramKind kind) override {
    doorrun::RunProgram(commandLine, kind);
  }
};

// The service table holds a plain pointer to this object, so it needs static storage to outlive
// ConnectRuntime.
DoorProgramRunner programRunner;

}  // namespace

void ConnectRuntime() {
  state::Services = state::ServicesState{
      .keyInput = &input::DoorKeyInput(),
      .statusLineRedraw = &input::StatusLineOnScreen(),
      .fileDisplay = &bbsfiles::NamedFileDisplay(),
      .programRunner = &programRunner,
  };
  platform::SetDiagnosticLog(bbsfiles::WriteLog);
}

}  // namespace tolven::doorrun
