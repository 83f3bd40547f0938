/*
 * Tests how a door run ends: what the exit procedure does after a normal end, a run-time error or
 * a signal, and what goes into the BBS log. Tests of the end run a body through RunDoor, which
 * installs ExitProcedure first, and then check the exit code, the log, the drop file and the
 * activity file. For a started door the drop file is written back before the activity file is
 * deleted and the start directory restored. StartedDoor sets up that state; without it the end
 * leaves those files alone.
 */
#include "runtime/doorrun/exit_procedure.h"
#include "platform/console/run_main.h"
#include "runtime/bbsfiles/bbs_log.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <filesystem>
#include <string>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/screen_text.h"
#include "util/text.h"

namespace tolven::doorrun {
namespace {

using bbsfiles::WriteLog;
using input::ServicePendingSignal;
using state::BbsConfig;
using state::Config;
using test_support::BbsFixture;
using test_support::FakePort;

class ExitProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    platform::SetClock(&clock_);
    startDir_ = platform::dos::CurrentDir();
    state::Door.StartDirPlain = util::PString<80>(startDir_);
    state::Door.StartDir = util::DirWithSlash(startDir_);
    Config.BbsSystemDir = util::Text(bbs_.Dos());
    Config.bbsConfig = bbs_.Config();
  }
  // The current directory belongs to the whole process. A test that moved into the fixture's
  // directory must move back, or the next SetUp would take that directory as its start directory.
  void TearDown() override {
    EXPECT_EQ(platform::dos::ChangeDir(startDir_), platform::dos::Error::Ok);
    ResetRuntimeState();
  }

  // The state StartDoor leaves behind for a local call on a multi-line system.
  void StartedDoor() {
    Config.bbsConfig.set(BbsConfig::multiLine, true);
    // Status page 3 is a mark that can be found again in the file after the write-back.
    bbs_.WriteExitInfo([](state::ExitInfo& e) { e.set(state::ExitInfo::statusPage, std::uint8_t{3}); });
    state::Drop.ExitInfoPath = util::Text(bbs_.DosPath("EXITINFO.BBS"));
    state::Door.BbsState = state::BbsKind::RA;
    // The read must succeed here, because WriteExitInfo writes nothing without it. A failing
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(platform::RunMain([] { ReadExitInfo(); }), 0);
    state::Door.DoorStarted = true;
    state::Door.LocalMode = true;
    bbs_.WriteText("UserDoes.1", "Using a door\r\n");
  }
  // Runs `body` as the program, with the exit procedure installed.
  int RunDoor(const std::function<void()>& body) {
    platform::SetExitProcedure(ExitProcedure);
    return platform::RunMain(body);
  }
  // A missing log reads as empty text, so a test can compare with "" whether or not a file was
  // made.
  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }

  platform::FakeClock clock_;
  BbsFixture bbs_;
  std::string startDir_;
};

// Style 0 carries the date and the node, padded to at least two digits: 1 gives RA01 and 123 gives
// RA123. Style 1 has the time alone.
TEST_F(ExitProcedureTest, LogLineLayouts) {
  struct Case {
    std::uint8_t logStyle, node;
    std::string line;
  };
  // clang-format off
  const Case cases[] = {
      {0, 1, "> 21-Dec 10:00:00 RA01 Carrier lost.\r\n"},
      {0, 123, "> 21-Dec 10:00:00 RA123 Carrier lost.\r\n"},
      {1, 1, "> 10:00:00  Carrier lost.\r\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // WriteLog appends, so the line of the case before has to go or the comparison would see both.
    std::remove(bbs_.Path("RA.LOG").c_str());
    Config.bbsConfig.set(BbsConfig::logStyle, c.logStyle);
    state::Door.NodeNumber = c.node;
    WriteLog("Carrier lost.");
    EXPECT_EQ(Log(), c.line);
  }
}

// The node number replaces *N without padding, so node 3 gives RA3.LOG although the log line
// itself says RA03. The name is put in upper case, and one without *N is otherwise used as it is.
TEST_F(ExitProcedureTest, LogNameCarriesTheNodeNumber) {
  const std::tuple<std::string, int, std::string> cases[] = {
      {"RA*N.LOG", 3, "RA3.LOG"}, {"ra*n.log", 12, "RA12.LOG"}, {"door.log", 5, "DOOR.LOG"}};
  for (const auto& [name, node, file] : cases) {
    Config.bbsConfig.set(BbsConfig::logFileName, bbs_.DosPath(name));
    state::Door.NodeNumber = static_cast<std::uint8_t>(node);
    WriteLog("hello");
    ASSERT_TRUE(bbs_.Exists(file)) << name;
    EXPECT_NE(bbs_.ReadFile(file).find(" hello\r\n"), std::string::npos);
  }
}

TEST_F(ExitProcedureTest, LogIsAppendedNeverEmptied) {
  bbs_.WriteText("RA.LOG", "> earlier line\r\n");
  WriteLog("one");
  WriteLog("two");
  EXPECT_EQ(Log(), "> earlier line\r\n> 21-Dec 10:00:00 RA01 one\r\n> 21-Dec 10:00:00 RA01 two\r\n");
}

// The log cannot be opened under this path. WriteLog then drops the line, and neither ends the
// program nor writes to the caller's screen.
TEST_F(ExitProcedureTest, UnwritableLogIsSilent) {
  Config.bbsConfig.set(BbsConfig::logFileName, "Q:\\NOWHERE\\RA.LOG");
  WriteLog("lost");
  EXPECT_EQ(test_support::RowTrimmed(1), "");
}

TEST_F(ExitProcedureTest, RunTimeErrorIsLoggedAndTheDropFileWrittenBack) {
  StartedDoor();
  // The address holds the segment in its high word and the offset in its low word, so 0x00123A4F
  // is logged as 0012:3A4F. The exit code stays 200.
  EXPECT_EQ(RunDoor([] { throw platform::ProgramEnd{200, 0x00123A4Fu}; }), 200);
  EXPECT_EQ(Log(), "> 21-Dec 10:00:00 RA01 Runtime error 200 at 0012:3A4F within door, back to the BBS.\r\n");
  const auto written = bbs_.ReadRecords<state::ExitInfo>("EXITINFO.BBS");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].get(state::ExitInfo::writtenAt), "10:00");
  EXPECT_EQ(written[0].get(state::ExitInfo::statusPage), 3);
  EXPECT_FALSE(bbs_.Exists("UserDoes.1"));
}

// The log line depends on a run-time error and not on the exit code: Halt with 1 or 5 leaves no
// line, yet the drop file is still written back.
TEST_F(ExitProcedureTest, PlainEndsLogNothing) {
  for (const int code : {0, 1, 5}) {
    StartedDoor();
    EXPECT_EQ(RunDoor([code] { platform::Halt(code); }), code);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(state::Drop.ExitInfoWritten);
  }
}

// DoorStarted is false here, so even a run-time error is not logged, and the drop file and
// activity file stay as they were.
TEST_F(ExitProcedureTest, EndBeforeTheDoorStartedOnlyReturnsToTheStartDirectory) {
  bbs_.WriteExitInfo();
  const std::string before = bbs_.ReadFile("EXITINFO.BBS");
  bbs_.WriteText("UserDoes.1", "x\r\n");
  // Moving away first makes the return to the start directory visible.
  ASSERT_EQ(::chdir(bbs_.Dir().c_str()), 0);
  EXPECT_EQ(RunDoor([] { platform::RunError(2); }), 2);
  EXPECT_EQ(platform::dos::CurrentDir(), startDir_);
  EXPECT_EQ(bbs_.ReadFile("EXITINFO.BBS"), before);
  EXPECT_TRUE(bbs_.Exists("UserDoes.1"));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(test_support::RowTrimmed(24), "");
}

// The exit procedure changes to StartDirPlain, the one path altered here. When that fails, the
// error number replaces the 0 the program ended with.
TEST_F(ExitProcedureTest, StartDirectoryThatIsGoneIsARunTimeErrorAtTheEnd) {
  const std::string gone = bbs_.MakeDir("GONE");
  state::Door.StartDirPlain = util::PString<80>(bbs_.DosPath("GONE"));
  std::filesystem::remove(gone);
  EXPECT_EQ(RunDoor([] { platform::Halt(0); }), platform::dos::ErrorNumber(platform::dos::Error::PathNotFound));
}

// The write-back comes first in the end of a started door, and its failure ends the program on the
// spot, still with code 0.
TEST_F(ExitProcedureTest, UnwritableDropFileStopsTheEndAtOnce) {
  StartedDoor();
  std::remove(bbs_.Path("EXITINFO.BBS").c_str());
  ASSERT_EQ(::chdir(bbs_.Dir().c_str()), 0);
  EXPECT_EQ(RunDoor([] { platform::Halt(0); }), 0);
  EXPECT_EQ(test_support::RowTrimmed(2), "Please check this out and run again.");
  // Neither the activity file nor the directory is dealt with any more.
  EXPECT_TRUE(bbs_.Exists("UserDoes.1"));
  EXPECT_NE(platform::dos::CurrentDir(), startDir_);
}

TEST_F(ExitProcedureTest, RemoteEndDrainsTheOutputBeforeReleasingThePort) {
  for (const bool carrier : {true, false}) {
    // The serial line would keep the first run's driver, which forwards to a port gone.
    serial::Serial = serial::SerialState{};
    StartedDoor();
    FakePort port;
    test_support::InstallFakePort(port);
    state::Door.LocalMode = false;
    serial::SetPortNumber(0);
    serial::OpenPort();
    // The carrier is set after the port is open, so both passes open it under the same conditions.
    port.carrier = carrier;
    // The fake reports pending output for five status calls, so a full drain needs more than five
    // before the release.
    port.statusCallsUntilOutputEmpty = 5;
    // Calls made while opening the port must not count towards the end.
    port.ClearCalls();
    EXPECT_EQ(RunDoor([] { platform::Halt(0); }), 0);
    ASSERT_EQ(port.Count(FakePort::Call::Deinitialize), 1) << carrier;
    int statusBeforeRelease = 0;
    for (const auto& call : port.calls) {
      if (call.call == FakePort::Call::Deinitialize) break;
      if (call.call == FakePort::Call::Status) ++statusBeforeRelease;
    }
    // With a carrier the end waits until the output is gone. Without one nobody can receive it, so
    // at most two status calls may come before the release.
    if (carrier)
      EXPECT_GT(statusBeforeRelease, 5);
    else
      EXPECT_LE(statusBeforeRelease, 2);
  }
}

TEST_F(ExitProcedureTest, ASignalDuringTheEndStillLeavesTheDropFileWrittenBack) {
  StartedDoor();
  FakePort port;
  test_support::InstallFakePort(port);
  state::Door.LocalMode = false;
  serial::SetPortNumber(0);
  serial::OpenPort();
  output::InstallOutputDevice();
  platform::InstallSignalHandlers();
  // The caller hangs up as the door ends: the last flush polls input with the signal pending.
  EXPECT_EQ(RunDoor([] {
              // The handler just notes the signal, so raise returns and Halt starts the end with
              // the signal still pending.
              std::raise(SIGHUP);
              platform::Halt(0);
            }),
            0);
  EXPECT_TRUE(state::Drop.ExitInfoWritten);
  EXPECT_FALSE(bbs_.Exists("UserDoes.1"));
  // Takes away a signal that may still be pending, so that it cannot end a later test.
  platform::TakePendingSignal();
}

// The signal is raised before the program runs and takes effect when ServicePendingSignal finds
// it: the carrier line is logged and the program ends with 0. The line appears even though
// StartedDoor was not called.
TEST_F(ExitProcedureTest, HangupSignalIsALostCarrier) {
  platform::InstallSignalHandlers();
  std::raise(SIGHUP);
  bool continued = false;
  EXPECT_EQ(RunDoor([&] {
              ServicePendingSignal();
              continued = true;
            }),
            0);
  EXPECT_FALSE(continued);
  EXPECT_EQ(Log(), "> 21-Dec 10:00:00 RA01 Carrier lost.\r\n");
}

TEST_F(ExitProcedureTest, TerminateSignalEndsAsTheQuitKey) {
  for (const int signal : {SIGTERM, SIGINT}) {
    StartedDoor();
    // The handlers must be in place before the raise, since the default action of either signal
    // would kill the test process.
    platform::InstallSignalHandlers();
    std::raise(signal);
    bool continued = false;
    EXPECT_EQ(RunDoor([&] {
                ServicePendingSignal();
                continued = true;
              }),
              0);
    EXPECT_FALSE(continued);
    // Unlike a hangup, these signals leave no log line; the door ends with code 0 and writes the
    // drop file back.
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(state::Drop.ExitInfoWritten);
  }
}

// With no signal pending the call returns, so polling it during normal running does not end the
// door.
TEST_F(ExitProcedureTest, NoPendingSignalGoesOn) {
  platform::InstallSignalHandlers();
  bool continued = false;
  EXPECT_EQ(RunDoor([&] {
              ServicePendingSignal();
              continued = true;
            }),
            0);
  EXPECT_TRUE(continued);
}

}  // namespace
}  // namespace tolven::doorrun
