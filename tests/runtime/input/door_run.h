// A started door for the input tests: a scratch BBS, the fake clock, and for a remote call the
// fake port on COM1. Every test starts from program start and leaves nothing behind. The
// floors up to the input floor answer with their own services and the door run's program
// runner is a fake; a test of the input floor together with the door run (in its program)
// resets with the whole runtime's reset instead.
#pragma once

#include <string>

#include "platform/console/clock.h"
#include "platform/console/diagnostics.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/floor_services.h"
#include "tests/support/program_end.h"

namespace tolven::test_support {

enum class Call { Local, Remote };

// Program start for the floors up to the input floor: their own services connected, the door
// run's a fake, and the diagnostics written to the BBS log, as the door's start does.
inline void ResetInputFloor() {
  ResetWithFakeServices({
      .keyInput = &input::DoorKeyInput(),
      .statusLineRedraw = &input::StatusLineOnScreen(),
      .fileDisplay = &bbsfiles::NamedFileDisplay(),
  });
  platform::SetDiagnosticLog(bbsfiles::WriteLog);
}

class DoorRun {
 public:
  // A remote call talks to `caller` when given, else to the fixture's own port.
  // `reset`: the reset of every state, with the services connected.
  explicit DoorRun(Call call = Call::Remote, FakePort* caller = nullptr, void (*reset)() = ResetInputFloor)
      : caller_(caller ? *caller : port), reset_(reset) {
    reset_();
    platform::SetClock(&clock);
    state::Config.bbsConfig = bbs.Config();
    state::Config.BbsSystemDir = std::string_view(bbs.Dos());
    state::Drop.exitInfo = BbsFixture::DefaultExitInfo([&](ExitInfo& e) {
      e.set(ExitInfo::statusPage, std::uint8_t{10});
      if (call == Call::Remote) e.set(ExitInfo::baud, std::uint16_t{2400});
    });
    state::Drop.AnsiMode = true;
    state::Drop.ComPort = 1;
    state::Door.ProgramDir = std::string_view(bbs.Dos());
    state::Door.DoorStarted = true;
    state::Door.LocalMode = call == Call::Local;
    output::InstallOutputDevice();
    if (call == Call::Remote) {
      InstallFakePort(caller_);
      serial::SetPortNumber(0);
      serial::OpenPort();
    }
  }
  ~DoorRun() { reset_(); }
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  std::string Log() const { return bbs.Exists("RA.LOG") ? bbs.ReadFile("RA.LOG") : std::string(); }

  BbsFixture bbs;
  platform::FakeClock clock;
  FakePort port;

 private:
  FakePort& caller_;
  void (*reset_)();
};

}  // namespace tolven::test_support
