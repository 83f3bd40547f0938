// What the caller of the list door sees is what the sysop sees: the bytes the caller received,
// replayed through an independent ANSI-BBS terminal, show the same characters as the local
// screen on rows 1 to 22 (rows 23 to 25 hold the sysop's status line).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"
#include "tests/support/terminal_oracle.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::DoorProcess;
using test_support::ExitInfo;
using test_support::LanguageText;
using test_support::LoggedCall;

std::string Rows(const std::string& screen, int count) {
  std::size_t end = 0;
  for (int i = 0; i < count && end != std::string::npos; ++i) {
    end = screen.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return screen.substr(0, end);
}

int Count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class ListPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
    test_support::InstallListDoor(bbs_);
    bbs_.WriteControlFile(
        {bbs_.DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Visitor_10", "Member_50"});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                     {.name = "Bob Marsh", .handle = "Bobby", .security = 10, .location = ""}});
    std::vector<LoggedCall> calls;
    for (int i = 1; i <= 14; ++i) {
      calls.push_back({.line = i % 4 + 1,
                       .name = i % 2 ? "Ann Lee" : "Bob Marsh",
                       .city = "Springfield",
                       .speed = 2400 * i,
                       .callCount = i == 3 ? 1 : 10,
                       .logOn = "10:05",
                       .logOff = "10:35",
                       .attributes = 0});
    }
    // Values longer than their columns are overwritten by the next column on both screens.
    calls[4].name = "Bartholomew Fitzgerald Worthington";
    calls[4].city = "Llanfairpwllgwyngyllgogery";
    calls[5].name = "Sysop Sam";
    bbs_.WriteCallLog(calls);
  }

  // Waits for `text` to have reached the caller `count` times, then compares both pictures.
  void ExpectSamePicture(DoorProcess& door, std::string_view text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(door.CallerReceived(), text) < count) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << text;
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    }
    const std::string local = door.RequestScreenDump();
    ASSERT_FALSE(local.empty());
    const std::string remote = test_support::TerminalScreen(door.CallerReceived());
    ASSERT_FALSE(remote.empty());
    EXPECT_EQ(Rows(remote, 22), Rows(local, 22)) << "caller:\n" << remote << "\nlocal:\n" << local;
  }

  BbsFixture bbs_;
};

TEST_F(ListPicture, PagesAndStatisticsLookTheSameOnBothSides) {
  DoorProcess door({.program = bbs_.Path("tolven"), .args = {}, .workingDir = bbs_.Dir(), .env = {{"RA", bbs_.Dos()}}});
  const std::string pageOf = "\x1b[0;36m of \x1b[1;36m2 \r\n";
  ExpectSamePicture(door, pageOf, 1);
  door.Send("\r");
  ExpectSamePicture(door, pageOf, 2);
  door.Send("S");
  ExpectSamePicture(door, "] to Continue.", 1);
  door.Send("\r");
  ExpectSamePicture(door, pageOf, 3);
  door.Send("Q");
  EXPECT_EQ(door.Wait().exitCode, 0);
}

// Every screen of the sample board, on each kind of caller's terminal: a BBS terminal on a link
// without a suffix, and on a ",xterm" link an xterm-class terminal of 80 x 25 and of 100 x 30.
// The caller's picture equals the local screen cell for cell, colours included, on rows 1 to
// 23 (rows 24 and 25 hold the sysop's status line).
struct CallerCase {
  const char* name;
  const char* suffixes;
  test_support::CallerTerminal terminal;
};

class SamplePicture : public ::testing::TestWithParam<CallerCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
    char pattern[] = "/tmp/tolven-picture-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    board_ = pattern;
    test_support::InstallSampleBoard(board_);
  }
  void TearDown() override {
    if (!board_.empty()) std::filesystem::remove_all(board_);
  }

  void ExpectSamePicture(const std::string& screen, const std::string& attributes, const std::string& received,
                         const std::string& step) {
    ASSERT_FALSE(screen.empty()) << step;
    const test_support::TerminalPicture caller = test_support::CallerPicture(received, GetParam().terminal);
    EXPECT_EQ(test_support::PictureDifference(caller, screen, attributes, 23), "") << step << "\ncaller:\n"
                                                                                   << caller.text << "\nlocal:\n"
                                                                                   << screen;
  }

  // Waits for the `count`th `text`, then compares the local screen with the caller's picture.
  void Step(DoorProcess& door, std::string_view text, int count, const std::string& step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(door.CallerReceived(), text) < count) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << text;
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    }
    const std::string screen = door.RequestScreenDump();
    ExpectSamePicture(screen, door.DumpAttributes(), door.CallerReceived(), step);
  }

  std::string board_;
};

TEST_P(SamplePicture, EveryScreenOfTheListLooksTheSameOnBothSides) {
  test_support::DoorProcessOptions options{
      .program = board_ + "/tolven", .args = {}, .workingDir = board_, .env = {{"RA", board_}}};
  options.callerSuffixes = GetParam().suffixes;
  DoorProcess door(options);
  const std::string page = " of \x1b[1;36m3 \r\n";
  Step(door, page, 1, "page 1");
  door.Send(">");
  Step(door, page, 2, "page 2");
  door.Send(">");
  Step(door, page, 3, "page 3");
  door.Send("<");
  Step(door, page, 4, "page 2 again");
  door.Send("S");
  Step(door, "] to Continue.", 1, "statistics");
  door.Send("\r");
  Step(door, page, 5, "back from the statistics");
  door.Send("Q");
  const test_support::DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0);
  ExpectSamePicture(result.screen, result.screenAttributes, result.callerReceived, "goodbye");
}

// The box of a missing user file, drawn before the countdown, is at its place and in its
// colours on the caller's terminal too. The countdown goes on while the screens are compared:
// the caller's bytes are taken up to the count the local screen shows.
TEST_P(SamplePicture, TheErrorBoxLooksTheSameOnBothSides) {
  std::filesystem::remove(board_ + "/USERS.BBS");
  test_support::DoorProcessOptions options{
      .program = board_ + "/tolven", .args = {}, .workingDir = board_, .env = {{"RA", board_}}};
  options.callerSuffixes = GetParam().suffixes;
  DoorProcess door(options);
  bool compared = false;
  for (int n = 3; n >= 1 && !compared; --n) {
    const std::string count = "[Wait " + std::to_string(n) + " sec.]";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Count(door.CallerReceived(), count) < 1) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << count;
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    }
    const std::string screen = door.RequestScreenDump();
    const std::string attributes = door.DumpAttributes();
    if (screen.find(count) == std::string::npos) continue;  // the count moved on meanwhile
    const std::string received = door.CallerReceived();
    ASSERT_NE(screen.find("USERS.BBS not found !"), std::string::npos) << screen;
    ExpectSamePicture(screen, attributes, received.substr(0, received.find(count) + count.size()), count);
    compared = true;
  }
  EXPECT_TRUE(compared) << "the local screen never showed a count the caller had received";
  EXPECT_EQ(door.Wait().exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, SamplePicture,
    ::testing::Values(CallerCase{"BbsTerminal", "", {}}, CallerCase{"Xterm", ",xterm", {.xterm = true}},
                      CallerCase{"Xterm100x30", ",xterm", {.xterm = true, .columns = 100, .lines = 30}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolven
