// The door run as a BBS sees it: a small door program started as a process in a BBS node, with
// the caller on a socket pair.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/dos/dos.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::DoorResult;
using test_support::ExitInfo;
using test_support::LanguageText;
using test_support::UserRecord;

// The caller's link must begin with exactly these bytes: a colon rubbed out again by backspace,
// space, backspace, then the colour, the clear and the cursor home. The test compares them with
// the first bytes received, so output sent ahead of them fails it.
constexpr std::string_view kClearedAnsiScreen = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";

// A multi-line BBS whose node 1 has a remote ANSI caller.
class DoorRunEndToEnd : public ::testing::Test {
 protected:
  // The lost-caller test also calls this directly, once per kind of loss, to put the drop files
  // back to their state before a call. RA.LOG is not written here, so a test that runs several
  // doors has to remove it itself.
  void SetUp() override {
    bbs_.WriteConfig([](test_support::BbsConfig& c) { c.set(test_support::BbsConfig::multiLine, true); });
    bbs_.WriteModem();
    bbs_.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "Ja"}});
    bbs_.WriteLanguage({{.name = "English", .ralFile = bbs_.DosPath("ENGLISH.RAL")}});
    bbs_.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
    bbs_.WriteExitInfo([](ExitInfo& e) { e.set(ExitInfo::baud, std::uint16_t{2400}); });
    bbs_.WriteDorInfo(1);
  }
  DoorProcessOptions Probe(std::vector<std::string> args = {}) {
    return {.program = TOLVEN_BINARY_DIR "/tests/door_run_probe",
            .args = std::move(args),
            .workingDir = bbs_.Dir(),
            .env = {{"RA", bbs_.Dos()}}};
  }
  // A missing log and an empty one both read as "", so a test that expects no entries need not
  // tell them apart.
  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }
  // The drop file is read again at each call, so a test can look at it while the door runs and
  // once more after the end. Without a record the result is a default ExitInfo.
  ExitInfo WrittenBack() const {
    const auto records = bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS");
    return records.empty() ? ExitInfo{} : records.front();
  }
  // Row `row` (from 1) of a screen dump.
  static std::string ScreenRow(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int i = 1; i < row && at != std::string::npos; ++i) at = screen.find('\n', at) + 1;
    return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
  }

  BbsFixture bbs_;
};

TEST_F(DoorRunEndToEnd, StartsAsADoorAndHandsTheCallBack) {
  DoorProcess door(Probe());
  ASSERT_TRUE(door.WaitForCallerText("Probe says hello")) << door.CallerReceived();
  EXPECT_EQ(door.CallerReceived().substr(0, kClearedAnsiScreen.size()), kClearedAnsiScreen);
  EXPECT_EQ(bbs_.ReadFile("UserDoes.1"), "Using a door created with BOLK v3.00\r\n");
  // The write-back time is still empty while the door runs and holds hh:mm after the end, which
  // makes it the mark that the call was handed back.
  EXPECT_EQ(WrittenBack().get(ExitInfo::writtenAt), "");
  const std::string running = door.RequestScreenDump();
  EXPECT_NE(ScreenRow(running, 1).find("Probe says hello"), std::string::npos) << running;
  EXPECT_NE(ScreenRow(running, 24).find(BbsFixture::kCallerName), std::string::npos) << running;

  door.Send("x");
  const DoorResult result = door.Wait();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  // The end switched the status line off; the last screen stays.
  EXPECT_NE(ScreenRow(result.screen, 1).find("Probe says hello"), std::string::npos) << result.screen;
  EXPECT_EQ(ScreenRow(result.screen, 24), std::string(80, ' '));
  EXPECT_TRUE(std::regex_match(WrittenBack().get(ExitInfo::writtenAt).str(), std::regex(R"(\d\d:\d\d)")));
  EXPECT_EQ(WrittenBack().get(ExitInfo::timeLeft), 60);
  EXPECT_FALSE(bbs_.Exists("UserDoes.1"));
  EXPECT_EQ(Log(), "");
}

TEST_F(DoorRunEndToEnd, RunTimeErrorIsLoggedAndTheCallHandedBack) {
  DoorProcess door(Probe({"runerror"}));
  ASSERT_TRUE(door.WaitForCallerText("Probe says hello")) << door.CallerReceived();
  door.Send("x");
  const DoorResult result = door.Wait();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 2);
  // The door's line, then the file the error came from, on Linux, with the system's reason;
  // that line also reaches the sysop on standard error, which is not the caller's link here.
  const std::string failure = R"(Z:\\\S+\\NOSUCH\.DAT = /\S+/NOSUCH\.DAT: No such file or directory)";
  EXPECT_TRUE(std::regex_match(
      Log(), std::regex(R"(> \d\d-[A-Z][a-z]{2} \d\d:\d\d:\d\d RA01 Runtime error 2 at [0-9A-F]{4}:[0-9A-F]{4})"
                        R"( within door, back to the BBS\.\r\n)"
                        R"(> \d\d-[A-Z][a-z]{2} \d\d:\d\d:\d\d RA01 )" +
                        failure + "\r\n")))
      << Log();
  // The line carries the name of the door program it comes from.
  EXPECT_TRUE(std::regex_search(result.standardError, std::regex("(^|\n)door_run_probe: " + failure + "\n")))
      << result.standardError;
  EXPECT_NE(WrittenBack().get(ExitInfo::writtenAt), "");
  EXPECT_FALSE(bbs_.Exists("UserDoes.1"));
}

TEST_F(DoorRunEndToEnd, LostCallerEndsTheDoorWithExitCodeZero) {
  enum class Loss { HangupSignal, LinkClosed, TerminateSignal };
  for (const Loss loss : {Loss::HangupSignal, Loss::LinkClosed, Loss::TerminateSignal}) {
    SetUp();
    // Left in place, the "Carrier lost." entry of the first two rounds would still be found in the
    // last one, where the terminate signal must leave none.
    std::remove(bbs_.Path("RA.LOG").c_str());
    DoorProcess door(Probe());
    ASSERT_TRUE(door.WaitForCallerText("Probe says hello")) << door.CallerReceived();
    if (loss == Loss::HangupSignal) door.Signal(SIGHUP);
    if (loss == Loss::TerminateSignal) door.Signal(SIGTERM);
    if (loss == Loss::LinkClosed) door.HangUp();
    const DoorResult result = door.Wait();
    ASSERT_FALSE(result.timedOut) << static_cast<int>(loss);
    EXPECT_EQ(result.exitCode, 0) << static_cast<int>(loss);
    const bool carrierLost = loss != Loss::TerminateSignal;
    // Comparing two truth values checks both directions: the entry must be there after a hangup
    // signal or a closed link, and must be missing after the terminate signal.
    EXPECT_EQ(Log().find(" RA01 Carrier lost.\r\n") != std::string::npos, carrierLost) << Log();
    EXPECT_NE(WrittenBack().get(ExitInfo::writtenAt), "") << static_cast<int>(loss);
    EXPECT_FALSE(bbs_.Exists("UserDoes.1"));
  }
}

// A program the door starts gets its standard streams and the caller's link (descriptor 3),
// and nothing else the door has open: no BBS file, log, console socket or pipe of its own.
TEST_F(DoorRunEndToEnd, AProgramGetsOnlyItsStreamsAndTheCallersLink) {
  const std::string lister = platform::dos::ToDosPath(TOLVEN_BINARY_DIR "/tests/descriptor_probe");
  DoorProcess door(Probe({"run", lister + " fds.txt"}));
  ASSERT_TRUE(door.WaitForCallerText("Probe says hello")) << door.CallerReceived();
  door.Send("x");
  const DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  std::istringstream lines(bbs_.ReadFile("fds.txt"));
  std::set<int> descriptors;
  std::string callerLink;
  for (std::string line; std::getline(lines, line);) {
    const int fd = std::stoi(line);
    descriptors.insert(fd);
    if (fd == 3) callerLink = line.substr(2);
  }
  EXPECT_EQ(descriptors, (std::set<int>{0, 1, 2, 3})) << bbs_.ReadFile("fds.txt");
  EXPECT_EQ(callerLink.rfind("socket:", 0), 0u) << callerLink;
}

}  // namespace
}  // namespace tolven
