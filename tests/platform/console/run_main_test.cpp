/*
 * Runs small bodies under RunMain and checks three results: the exit code it returns, the
 * ProgramEnd it hands to the exit procedure, and the run-time error line on the local screen. The
 * HaltTest fixture installs an exit procedure that records into ends_, so a test reads there how
 * the program ended. The first end uses the procedure up, so a test that wants to see a second end
 * installs it again. The remaining tests check the address made from a call site and the flags
 * raised by signals.
 */
#include "platform/console/run_main.h"
#include "platform/dos/halt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace tolven::platform {
namespace {

class HaltTest : public testing::Test {
 protected:
  void SetUp() override {
    SetExitProcedure([this](const ProgramEnd& end) { ends_.push_back(end); });
  }
  // The installed lambda holds the fixture's this pointer, so it must be removed before the
  // fixture is destroyed.
  void TearDown() override { SetExitProcedure(nullptr); }

  std::vector<ProgramEnd> ends_;
};

TEST_F(HaltTest, TheExitProcedureRunsOnceWithHowTheProgramEnded) {
  EXPECT_EQ(RunMain([] {}), 0);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].exitCode, 0);
  EXPECT_FALSE(ends_[0].errorAddress);

  EXPECT_EQ(RunMain([] { Halt(1); }), 1);
  EXPECT_EQ(ends_.size(), 1u);  // it ran at the first end and is gone
}

TEST_F(HaltTest, HaltGivesItsCodeWithoutAnAddress) {
  bool after = false;
  EXPECT_EQ(RunMain([&] {
              Halt(3);
              after = true;
            }),
            3);
  EXPECT_FALSE(after);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].exitCode, 3);
  EXPECT_FALSE(ends_[0].errorAddress);
}

TEST_F(HaltTest, RunErrorGivesItsNumberAndTheAddressOfTheCallSite) {
  unsigned line = 0;
  const auto body = [&] {
    // The + 1 names the RunError line directly below; with a line put between them the expected
    // address no longer matches.
    line = __LINE__ + 1;
    RunError(101);
  };
  EXPECT_EQ(RunMain(body), 101);
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].exitCode, 101);
  EXPECT_EQ(ends_[0].errorAddress, CallSiteAddress(__FILE__, line));
}

TEST_F(HaltTest, ARunTimeErrorIsShownOnTheLocalScreenAfterTheExitProcedure) {
  ResetConsole();
  std::uint32_t address = 0;
  const auto body = [&] {
    address = CallSiteAddress(__FILE__, __LINE__ + 1);
    RunError(103);
  };
  EXPECT_EQ(RunMain(body), 103);
  char expected[40];
  // The address is shown as two 16-bit halves in hexadecimal: 0x00120034 would read 0012:0034.
  std::snprintf(expected, sizeof expected, "Runtime error 103 at %04X:%04X.", address >> 16, address & 0xFFFF);
  EXPECT_EQ(ScreenText().substr(0, std::string_view(expected).size()), expected);
  ResetConsole();
  // A plain Halt has no error address, so even with a non-zero code the eight cells where "Runtime
  // " would stand remain blank.
  EXPECT_EQ(RunMain([] { Halt(1); }), 1);
  EXPECT_EQ(ScreenText().substr(0, 8), std::string(8, ' '));
}

TEST_F(HaltTest, AnEndInsideTheExitProcedureStopsAtOnce) {
  int calls = 0;
  bool finished = false;
  SetExitProcedure([&](const ProgramEnd& end) {
    ++calls;
    EXPECT_EQ(end.exitCode, 200);
    // The inner Halt replaces the outcome, so 200 becomes 0, and it does not enter the procedure
    // again, so calls stays at 1.
    Halt(0);
    finished = true;
  });
  EXPECT_EQ(RunMain([] { RunError(200); }), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(finished);

  SetExitProcedure([](const ProgramEnd&) { RunError(101); });
  EXPECT_EQ(RunMain([] {}), 101);
}

TEST_F(HaltTest, OtherFailuresEndAsRunTimeErrors) {
  EXPECT_EQ(RunMain([] { throw std::bad_alloc(); }), 203);
  // The bad_alloc run used up the procedure from SetUp; without this line the second end would not
  // be recorded.
  SetExitProcedure([this](const ProgramEnd& end) { ends_.push_back(end); });
  EXPECT_EQ(RunMain([] { throw std::out_of_range("index"); }), 217);
  ASSERT_EQ(ends_.size(), 2u);
  EXPECT_EQ(ends_[0].exitCode, 203);
  EXPECT_TRUE(ends_[0].errorAddress);
  EXPECT_EQ(ends_[1].exitCode, 217);
  EXPECT_TRUE(ends_[1].errorAddress);
}

TEST(CallSiteAddress, IsStableAndTellsCallSitesApart) {
  // Both paths end in door/main.cpp, so the address does not depend on the directory the program
  // was built in.
  EXPECT_EQ(CallSiteAddress("/home/a/build/door/main.cpp", 40), CallSiteAddress("/srv/tolven/door/main.cpp", 40));
  EXPECT_NE(CallSiteAddress("door/main.cpp", 40), CallSiteAddress("door/main.cpp", 41));
  EXPECT_NE(CallSiteAddress("door/main.cpp", 40), CallSiteAddress("door/scan.cpp", 40));
}

TEST(Signals, OnlyRaiseFlagsThatAreTakenOnce) {
  InstallSignalHandlers();
  EXPECT_EQ(TakePendingSignal(), PendingSignal::None);

  std::raise(SIGHUP);
  EXPECT_EQ(TakePendingSignal(), PendingSignal::Hangup);
  EXPECT_EQ(TakePendingSignal(), PendingSignal::None);

  for (int signalNumber : {SIGTERM, SIGINT}) {
    std::raise(signalNumber);
    EXPECT_EQ(TakePendingSignal(), PendingSignal::Terminate) << signalNumber;
  }

  // Raised in the reverse of the order they are taken in, which shows that the two flags are held
  // apart and ranked.
  std::raise(SIGTERM);
  std::raise(SIGHUP);
  EXPECT_EQ(TakePendingSignal(), PendingSignal::Hangup);  // a lost carrier comes first
  EXPECT_EQ(TakePendingSignal(), PendingSignal::Terminate);

  std::raise(SIGPIPE);  // ignored: the process lives on
  EXPECT_EQ(TakePendingSignal(), PendingSignal::None);

  EXPECT_FALSE(TakeDumpRequest());
  std::raise(SIGUSR1);
  EXPECT_TRUE(TakeDumpRequest());
  EXPECT_FALSE(TakeDumpRequest());

  // Signal handling belongs to the whole process, so the defaults are put back for tests that run
  // later in it.
  for (int signalNumber : {SIGHUP, SIGTERM, SIGINT, SIGPIPE, SIGUSR1}) std::signal(signalNumber, SIG_DFL);
}

}  // namespace
}  // namespace tolven::platform
