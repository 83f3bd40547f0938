// A started door for the BBS files' tests: a scratch BBS, the fake clock and a caller on COM1
// (the test's fake port), with the output device installed; a file code shows the file, and the
// floors above answer through the fake services. The status line is hidden (page 10).
#pragma once

#include "platform/console/clock.h"
#include "runtime/bbsfiles/text_display.h"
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

class BbsFilesDoor {
 public:
  explicit BbsFilesDoor(FakePort& caller) {
    ResetWithFakeServices({.fileDisplay = &bbsfiles::NamedFileDisplay()});
    platform::SetClock(&clock);
    state::Config.bbsConfig = bbs.Config();
    state::Config.BbsSystemDir = std::string_view(bbs.Dos());
    state::Drop.exitInfo = BbsFixture::DefaultExitInfo([](ExitInfo& e) {
      e.set(ExitInfo::statusPage, std::uint8_t{10});
      e.set(ExitInfo::baud, std::uint16_t{2400});
    });
    state::Drop.AnsiMode = true;
    state::Drop.ComPort = 1;
    state::Door.ProgramDir = std::string_view(bbs.Dos());
    state::Door.DoorStarted = true;
    output::InstallOutputDevice();
    InstallFakePort(caller);
    serial::SetPortNumber(0);
    serial::OpenPort();
  }
  ~BbsFilesDoor() { ResetWithFakeServices({.fileDisplay = &bbsfiles::NamedFileDisplay()}); }
  BbsFilesDoor(const BbsFilesDoor&) = delete;
  BbsFilesDoor& operator=(const BbsFilesDoor&) = delete;

  BbsFixture bbs;
  platform::FakeClock clock;
};

}  // namespace tolven::test_support
