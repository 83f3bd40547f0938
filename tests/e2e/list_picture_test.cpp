// What the caller of the list door sees is what the sysop sees: the bytes the caller received,
// replayed through an independent ANSI-BBS terminal, show the same characters as the local
// screen on rows 1 to 22 (rows 23 to 25 hold the sysop's status line).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"
#include "tests/support/terminal_oracle.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::CallSpec;
using test_support::DoorProcess;
using test_support::ExitInfo;
using test_support::LanguageText;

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
    if (!test_support::TerminalOracleAvailable()) GTEST_SKIP() << "python3 with pyte is not installed";
    test_support::InstallListDoor(bbs_);
    bbs_.WriteControlFile({bbs_.DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Visitor_10",
                           "Member_50"});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                     {.name = "Bob Marsh", .handle = "Bobby", .security = 10, .location = ""}});
    std::vector<CallSpec> calls;
    for (int i = 1; i <= 14; ++i) {
      calls.push_back({.line = i % 4 + 1, .name = i % 2 ? "Ann Lee" : "Bob Marsh", .city = "Springfield",
                       .speed = 2400 * i, .callCount = i == 3 ? 1 : 10, .logOn = "10:05", .logOff = "10:35",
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
  DoorProcess door({.program = bbs_.Path("tolven"), .args = {}, .workingDir = bbs_.Dir(),
                    .env = {{"RA", bbs_.Dos()}}});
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

}  // namespace
}  // namespace tolven
