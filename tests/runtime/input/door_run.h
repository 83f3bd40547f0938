// A started door for the input tests: a scratch BBS, the fake clock, and for a remote call the
// fake port on COM1. Every test starts from program start and leaves nothing behind.
#pragma once

#include <string>

#include "platform/console/clock.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/program_end.h"

namespace tolven::test_support {

enum class Call { Local, Remote };

class DoorRun {
 public:
  // A remote call talks to `caller` when given, else to the fixture's own port.
  explicit DoorRun(Call call = Call::Remote, FakePort* caller = nullptr) : caller_(caller ? *caller : port) {
    ResetRuntimeState();
    platform::SetClock(&clock);
    bbsfiles::Config.bbsConfig = bbs.Config();
    bbsfiles::Config.BbsSystemDir = std::string_view(bbs.Dos());
    doorrun::Drop.exitInfo = BbsFixture::DefaultExitInfo([&](ExitInfo& e) {
      e.set(ExitInfo::statusPage, std::uint8_t{10});
      if (call == Call::Remote) e.set(ExitInfo::baud, std::uint16_t{2400});
    });
    doorrun::Drop.AnsiMode = true;
    doorrun::Drop.ComPort = 1;
    doorrun::Door.ProgramDir = std::string_view(bbs.Dos());
    doorrun::Door.DoorStarted = true;
    doorrun::Door.LocalMode = call == Call::Local;
    output::InstallOutputDevice();
    if (call == Call::Remote) {
      InstallFakePort(caller_);
      serial::SetPortNumber(0);
      serial::OpenPort();
    }
  }
  ~DoorRun() { ResetRuntimeState(); }
  DoorRun(const DoorRun&) = delete;
  DoorRun& operator=(const DoorRun&) = delete;

  std::string Log() const { return bbs.Exists("RA.LOG") ? bbs.ReadFile("RA.LOG") : std::string(); }

  BbsFixture bbs;
  platform::FakeClock clock;
  FakePort port;

 private:
  FakePort& caller_;
};

}  // namespace tolven::test_support
