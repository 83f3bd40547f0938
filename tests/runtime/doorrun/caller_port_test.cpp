// The serial-line operations over a recording fake driver: which driver calls each operation
// makes, with and without a port, carrier and local mode.
#include "runtime/doorrun/caller_port.h"
#include "platform/console/run_main.h"
#include "runtime/serial/port.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bell_counter.h"
#include "tests/support/fake_port.h"
#include "tests/support/shell_tools.h"
#include "util/text.h"

namespace tolven::serial {
namespace {

using test_support::FakePort;
using Call = FakePort::Call;

// Installs a fake driver that records the calls made to it. The serial code keeps its port and
// driver in global state that outlives a test, so the state is reset on both sides.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    test_support::InstallFakePort(port_);
  }
  // Runs before port_ is destroyed, so the global state is cleared while the fake driver still
  // exists.
  void TearDown() override { ResetRuntimeState(); }

  void Open(std::uint16_t n = 0) {
    SetPortNumber(n);
    OpenPort();
    // Forgets the Initialize call, so that a test can compare the whole list with just the calls
    // of its own operation.
    port_.ClearCalls();
  }

  FakePort port_;
};

TEST_F(PortTest, WithoutAPortNothingReachesTheDriver) {
  // After a reset no port is chosen. Each operation must then return its empty answer, and
  // openedPorts shows that no driver was even asked for.
  EXPECT_EQ(Serial.PortNumber, kNoPort);
  OpenPort();
  EXPECT_EQ(PortStatus(), 0);
  EXPECT_FALSE(CharReady());
  EXPECT_FALSE(CarrierPresent());
  EXPECT_EQ(ReadChar(), 0);
  SendChar('A');
  SendString("text");
  DrainOutput();
  PurgeOutput();
  SetDtr(false);
  ClosePort();
  EXPECT_EQ(ActiveDriver(), nullptr);
  EXPECT_TRUE(port_.openedPorts.empty());
  EXPECT_TRUE(port_.calls.empty());
}

TEST_F(PortTest, OpenAsksForTheDriverOfThePortAndKeepsItAcrossClose) {
  SetPortNumber(1);
  OpenPort();
  EXPECT_NE(ActiveDriver(), nullptr);
  ClosePort();
  EXPECT_EQ(ActiveDriver(), nullptr);
  OpenPort();
  // One entry for two opens: closing deinitializes the driver and makes it inactive, but the
  // second OpenPort initializes the same one again rather than asking for another.
  EXPECT_EQ(port_.openedPorts, (std::vector<std::uint16_t>{1}));
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{{Call::Initialize}, {Call::Deinitialize}, {Call::Initialize}}));
}

TEST_F(PortTest, SendCharAsksForStatusBeforeEveryByte) {
  Open();
  SendString("ab");
  // The status is read afresh for each byte because the carrier may drop in the middle of a
  // string; two bytes therefore make four calls.
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{
                             {Call::Status}, {Call::Transmit, 'a'}, {Call::Status}, {Call::Transmit, 'b'}}));
}

TEST_F(PortTest, BytesAreDroppedWithoutCarrierOrInLocalMode) {
  Open();
  port_.carrier = false;
  SendChar('x');
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{{Call::Status}}));

  port_.carrier = true;
  port_.ClearCalls();
  // Local mode holds back the bytes but not the question: "xyz" still costs three status calls and
  // transmits nothing.
  state::Door.LocalMode = true;
  SendString("xyz");
  EXPECT_EQ(port_.Count(Call::Transmit), 0);
  EXPECT_EQ(port_.Count(Call::Status), 3);
  EXPECT_EQ(port_.output, "");
}

TEST_F(PortTest, SendStringSendsAll255BytesInOrder) {
  Open();
  std::string text;
  // The values run from 1 to 255, so a byte that is changed, lost or treated as a control code on
  // the way would show in the comparison.
  for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>(i + 1));
  SendString(text);
  EXPECT_EQ(port_.output, text);
  EXPECT_EQ(port_.Count(Call::Transmit), 255);
  EXPECT_EQ(port_.Count(Call::Status), 255);
  // An empty string must not touch the driver, so the count stays at 255.
  SendString("");
  EXPECT_EQ(port_.Count(Call::Status), 255);
}

TEST_F(PortTest, StatusBitsAnswerCharReadyAndCarrier) {
  Open();
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharReady());
  port_.Script("k");
  EXPECT_TRUE(CharReady());
  EXPECT_EQ(ReadChar(), 'k');
  port_.carrier = false;
  EXPECT_FALSE(CarrierPresent());
  // With the key read and the carrier gone, the empty output buffer is the one bit left.
  EXPECT_EQ(PortStatus(), platform::kStatusOutputEmpty);
}

TEST_F(PortTest, DrainOutputWaitsForTheBufferOrTheCarrier) {
  Open();
  // Three status calls report output still waiting and the fourth reports it empty, hence the
  // count of 4.
  port_.statusCallsUntilOutputEmpty = 3;
  DrainOutput();
  EXPECT_EQ(port_.Count(Call::Status), 4);

  port_.ClearCalls();
  port_.carrier = false;
  // The buffer would stay busy for 1000 calls, so a single status call proves that the lost
  // carrier ends the wait. Without that check a dropped caller could hold the door here.
  port_.statusCallsUntilOutputEmpty = 1000;
  DrainOutput();
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{{Call::Status}}));
}

TEST_F(PortTest, PurgeOutputSendsABreakOnlyWhenTheModemWantsOne) {
  platform::FakeClock clock;
  platform::SetClock(&clock);
  Open();
  PurgeOutput();
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{{Call::PurgeOutput}}));

  port_.ClearCalls();
  // The break is off by default, as the first purge shows. Once switched on, it has to be ended
  // again by the second SetBreak, or the line would stay in the break state.
  state::Config.modemConfig.set(state::ModemConfig::sendBreak, true);
  const std::uint32_t before = platform::TickCount();
  PurgeOutput();
  EXPECT_EQ(port_.calls,
            (std::vector<FakePort::Record>{{Call::PurgeOutput}, {Call::SetBreak, 1}, {Call::SetBreak, 0}}));
  // Two plain 250 ms waits: about nine ticks, and no idle wait that would poll input.
  EXPECT_EQ(platform::TickCount() - before, platform::TicksAt({.hour = 0, .minute = 0, .second = 0, .hundredths = 50}));
  EXPECT_EQ(clock.IdleWaits(), 0u);
}

TEST_F(PortTest, SetDtrPassesTheSwitch) {
  Open();
  SetDtr(false);
  EXPECT_EQ(port_.calls, (std::vector<FakePort::Record>{{Call::SetDtr, 0}}));
  // The fake drops its carrier along with DTR, as a modem that hangs up does.
  EXPECT_FALSE(CarrierPresent());
}

using test_support::BellCounter;

// A missing file gives an empty string, so a log that was never written fails the search for its
// text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Adds what a failed open leaves behind: a screen, a count of bells and a log file in a temporary
// board directory.
class FailedOpenTest : public PortTest {
 protected:
  void SetUp() override {
    // The base class resets the runtime state, so the presenter and the log name have to be set
    // after it.
    PortTest::SetUp();
    platform::SetPresenter(std::make_unique<BellCounter>(bells_));
    state::Config.bbsConfig.set(state::BbsConfig::logFileName, bbs_.DosPath("RA.LOG"));
  }
  void TearDown() override {
    // The presenter counts into bells_, so it is taken down before that member goes away.
    platform::SetPresenter(nullptr);
    PortTest::TearDown();
  }

  // Runs OpenPort on port 0 as a program body; returns the exit code.
  int RunOpen() {
    return platform::RunMain([] {
      SetPortNumber(0);
      // A failed open ends the program from inside this call, so the line after it is reached only
      // if the call wrongly returns.
      doorrun::OpenCallerPort();
      ADD_FAILURE() << "OpenPort returned after a failed initialisation";
    });
  }

  // Rows count from 1. Each takes 80 characters and a separator in ScreenText, so row 2 starts at
  // offset 81.
  std::string ScreenLine(int row) { return platform::ScreenText().substr((row - 1) * 81, 80); }

  test_support::BbsFixture bbs_;
  int bells_ = 0;
};

TEST_F(FailedOpenTest, AWrongAnswerShowsTheMessageRingsThriceAndEndsWithCodeOne) {
  // The driver is there but gives an answer to Initialize that is not accepted, which has to count
  // as a failed open.
  port_.initializeAnswer = 0x1953;
  EXPECT_EQ(RunOpen(), 1);
  EXPECT_EQ(ScreenLine(1), util::PadRight("Unable to initialize fossil driver!!", 80).str());
  // The cursor at the start of row 2 shows that the message ended its line.
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(bells_, 3);
  EXPECT_EQ(ActiveDriver(), nullptr);
  EXPECT_NE(ReadFile(bbs_.Path("RA.LOG")).find("Unable to initialize fossil driver"), std::string::npos);
}

TEST_F(FailedOpenTest, ABadLinkSettingIsNamedInTheLog) {
  // Removes the fake driver, so that the port is opened from the DOOR_COM1 setting.
  SetDriverFactory({});
  ::setenv("DOOR_COM1", "fd:banana", 1);
  EXPECT_EQ(RunOpen(), 1);
  ::unsetenv("DOOR_COM1");
  EXPECT_EQ(bells_, 3);
  // The screen shows the same message for different failures; the log has to tell the setting and
  // the reason.
  const std::string log = ReadFile(bbs_.Path("RA.LOG"));
  EXPECT_NE(log.find("DOOR_COM1=fd:banana"), std::string::npos) << log;
  EXPECT_NE(log.find("not a descriptor number"), std::string::npos) << log;
}

TEST_F(FailedOpenTest, ARefusedConnectionToTheBoardIsNamedInTheLog) {
  SetDriverFactory({});
  // The port must have no listener, so that the connection is refused.
  const std::string address = "127.0.0.1:" + std::to_string(test_support::FreeTcpPort());
  ::setenv("DOOR_COM1", ("connect:" + address).c_str(), 1);
  EXPECT_EQ(RunOpen(), 1);
  ::unsetenv("DOOR_COM1");
  EXPECT_EQ(ScreenLine(1), util::PadRight("Unable to initialize fossil driver!!", 80).str());
  const std::string log = ReadFile(bbs_.Path("RA.LOG"));
  EXPECT_NE(log.find("cannot connect to " + address + ": Connection refused"), std::string::npos) << log;
}

}  // namespace
}  // namespace tolven::serial
