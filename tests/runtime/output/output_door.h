// A started door for the output tests: a scratch BBS, the fake clock, the fake port on COM1
// capturing what the caller receives, and the output device installed. The caller's emulation
// is chosen per test; the status line is hidden (page 10) unless a test shows it. The floors
// above answer through the fake services; a test of the output device together with them (in
// their test programs) resets with the whole runtime's reset instead.
#pragma once

#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/floor_services.h"

namespace tolven::test_support {

enum class Emulation { Plain, Ansi, Avatar };

class OutputDoor {
 public:
  // `layer`: a link layer between the serial line and the fake port (the xterm link).
  // `reset`: the reset of every state, with the services connected.
  explicit OutputDoor(
      Emulation emulation = Emulation::Ansi, LinkLayer layer = {}, void (*reset)() = [] { ResetWithFakeServices(); })
      : reset_(reset) {
    reset_();
    platform::SetClock(&clock);
    state::Config.bbsConfig = bbs.Config();
    state::Config.BbsSystemDir = std::string_view(bbs.Dos());
    state::Drop.exitInfo = BbsFixture::DefaultExitInfo([](ExitInfo& e) {
      e.set(ExitInfo::statusPage, std::uint8_t{10});
      e.set(ExitInfo::baud, std::uint16_t{2400});
    });
    SetEmulation(emulation);
    state::Drop.ComPort = 1;
    state::Door.ProgramDir = std::string_view(bbs.Dos());
    state::Door.StartDir = std::string_view(bbs.Dos());
    state::Door.DoorStarted = true;
    InstallFakePort(port, std::move(layer));
    serial::SetPortNumber(0);
    serial::OpenPort();
    output::InstallOutputDevice();
    port.output.clear();
  }
  ~OutputDoor() { reset_(); }
  OutputDoor(const OutputDoor&) = delete;
  OutputDoor& operator=(const OutputDoor&) = delete;

  static void SetEmulation(Emulation emulation) {
    state::Drop.AnsiMode = emulation == Emulation::Ansi;
    state::Drop.AvatarMode = emulation == Emulation::Avatar;
  }
  // What the caller received since the last call.
  std::string Sent() {
    std::string sent = std::move(port.output);
    port.output.clear();
    return sent;
  }
  // Shows the status line (23 usable rows), as the status pages 1 to 9 do.
  static void ShowStatusLine() {
    state::Drop.exitInfo.set(ExitInfo::statusPage, std::uint8_t{1});
    platform::Window(1, 1, 80, 23);
  }

  BbsFixture bbs;
  platform::FakeClock clock;
  FakePort port;

 private:
  void (*reset_)();
};

}  // namespace tolven::test_support
