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

struct DoorKeyInput final : runtime::KeyInput {
  bool PollInput() override { return input::PollInput(); }
  std::uint8_t ReadKey() override { return input::DoorReadKey(); }
  void PutKeyBack(std::uint8_t key) override { input::PutKeyBack(key); }
  void FlushInput() override { input::FlushInput(); }
  std::uint8_t WaitForKeyIn(std::string_view keys) override { return input::WaitForKeyIn(keys); }
  void Delay(std::uint16_t milliseconds) override { input::DoorDelay(milliseconds); }
};

struct DoorStatusLineRedraw final : runtime::StatusLineRedraw {
  void RedrawStatusPage(std::uint8_t page) override { input::RedrawStatusPage(page); }
};

struct DoorFileDisplay final : runtime::FileDisplay {
  void ShowFile(std::string_view name) override { bbsfiles::ShowNamedFile(name); }
};

struct DoorProgramRunner final : runtime::ProgramRunner {
  void RunProgram(std::string_view commandLine, ProgramKind kind) override { doorrun::RunProgram(commandLine, kind); }
};

DoorKeyInput keyInput;
DoorStatusLineRedraw statusLineRedraw;
DoorFileDisplay fileDisplay;
DoorProgramRunner programRunner;

}  // namespace

void ConnectRuntime() {
  runtime::Services = runtime::ServicesState{
      .keyInput = &keyInput,
      .statusLineRedraw = &statusLineRedraw,
      .fileDisplay = &fileDisplay,
      .programRunner = &programRunner,
  };
  platform::SetDiagnosticLog(bbsfiles::WriteLog);
}

}  // namespace tolven::doorrun
