/*
 * Covers the files that nodes of one BBS share: USERON.BBS with a record per node, the UserDoes
 * file that tells what a caller is doing, and PAGESTAT.RA, which together with the paging hours
 * decides whether the sysop may be paged. FindNode has to run before WriteNodeRecord, because it
 * stores the node number and the caller's record in the globals Door and Node. The files live in a
 * scratch BBS directory, and the fake clock sets the time for the paging checks.
 */
#include "runtime/bbsfiles/node_files.h"
#include "platform/console/run_main.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <filesystem>

#include <cstdio>
#include <string>

#include "platform/console/clock.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/floor_services.h"

namespace tolven::bbsfiles {
namespace {

using state::Door;
using state::Drop;
using state::UserRecord;
using test_support::BbsFixture;

class NodeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetWithFakeServices();
    platform::SetClock(&clock_);
    state::Config.BbsSystemDir = util::Text(bbs_.Dos());
    state::Config.bbsConfig = bbs_.Config();
    Drop.exitInfo = BbsFixture::DefaultExitInfo([](state::ExitInfo& e) {
      e.User().set(UserRecord::name, "JOHN SMITH");
      e.User().set(UserRecord::handle, "Johnny");
      e.User().set(UserRecord::location, "Springfield");
    });
  }
  void TearDown() override { test_support::ResetWithFakeServices(); }

  void At(int hour, int minute) {
    platform::LocalDateTime t;
    // The date is fixed to a Thursday, so the hour and minute alone decide, unless a test gives
    // the days different hours.
    t.year = 1995, t.month = 12, t.day = 21, t.hour = hour, t.minute = minute;
    clock_.Set(t);
  }
  void PagingHours(std::string_view start, std::string_view end) {
    // Filling the seven days alike makes the outcome independent of the weekday of the clock.
    for (int day = 0; day < 7; ++day) {
      state::Config.bbsConfig.set(state::PageStart(day), start);
      state::Config.bbsConfig.set(state::PageEnd(day), end);
    }
  }

  platform::FakeClock clock_;
  BbsFixture bbs_;
};

TEST_F(NodeFilesTest, FindNodeTakesTheLastMatchingRecord) {
  bbs_.WriteUserOn({{.line = 1, .name = "JOHN SMITH", .city = "First"},
                    {.line = 2, .name = "ANN LEE"},
                    {.line = 3, .name = "JOHN SMITH", .city = "Third"},
                    {.line = 4, .name = "John Smith"}});
  // Records 1 and 3 match and the later one wins. The record "John Smith" after it does not, so
  // upper and lower case count. The index starts at 0, hence 2 for node 3.
  FindNode();
  EXPECT_EQ(Door.NodeNumber, 3);
  EXPECT_EQ(Node.NodeRecordIndex, 2);
  EXPECT_EQ(Node.NodeRecord.get(state::UserOnRecord::onCity), "Third");
}

TEST_F(NodeFilesTest, WithoutUserOnFileTheCallerIsOnNodeOneAndNothingIsWritten) {
  FindNode();
  EXPECT_EQ(Door.NodeNumber, 1);
  // With no record found there is nothing to rewrite, and the write must not create the file.
  WriteNodeRecord();
  EXPECT_FALSE(bbs_.Exists("USERON.BBS"));
}

TEST_F(NodeFilesTest, WriteNodeRecordRewritesOnlyTheCallersRecord) {
  bbs_.WriteUserOn(
      {{.line = 1, .name = "ANN LEE"}, {.line = 2, .name = "JOHN SMITH", .status = 255, .statusText = "busy"}});
  // Reads the caller's record and remembers its index, so the later write can replace that one
  // record and leave the rest of the file alone.
  FindNode();
  // Another node changes its own record meanwhile; that change must survive.
  bbs_.WriteUserOn(
      {{.line = 1, .name = "BOB OTHER"}, {.line = 2, .name = "JOHN SMITH", .status = 255, .statusText = "busy"}});
  Drop.exitInfo.User().set(UserRecord::handle, "JS");
  EXPECT_EQ(platform::RunMain([] { WriteNodeRecord(); }), 0);

  const auto records = bbs_.ReadRecords<state::UserOnRecord>("USERON.BBS");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].get(state::UserOnRecord::onName), "BOB OTHER");
  EXPECT_EQ(records[1].get(state::UserOnRecord::onName), "JOHN SMITH");
  // The handle and the city come from the caller's data in Drop, as the records written above hold
  // neither; the status text is kept from the record in the file.
  EXPECT_EQ(records[1].get(state::UserOnRecord::onHandle), "JS");
  EXPECT_EQ(records[1].get(state::UserOnRecord::onCity), "Springfield");
  EXPECT_EQ(records[1].get(state::UserOnRecord::onStatusText), "busy");
  EXPECT_EQ(records[1].get(state::UserOnRecord::onLine), 2);
}

TEST_F(NodeFilesTest, WithoutOwnRecordNoOtherNodesRecordIsOverwritten) {
  bbs_.WriteUserOn({{.line = 1, .name = "ANN LEE"}});
  const std::string before = bbs_.ReadFile("USERON.BBS");
  FindNode();
  // The caller's name is not in the file, so the write has to do nothing. Falling back to record 0
  // would overwrite the record of ANN LEE.
  WriteNodeRecord();
  EXPECT_EQ(bbs_.ReadFile("USERON.BBS"), before);
}

TEST_F(NodeFilesTest, ActivityFileOnMultiLineSystemsOnly) {
  const std::string text(100, 'x');
  Door.NodeNumber = 12;
  SetActivity(text);
  EXPECT_FALSE(bbs_.Exists("UserDoes.12"));

  state::Config.bbsConfig.set(state::BbsConfig::multiLine, true);
  SetActivity(text);
  // The 100 characters are cut to 70 before the line end is added. The extension is the node
  // number, so nodes do not overwrite each other's file.
  EXPECT_EQ(bbs_.ReadFile("UserDoes.12"), std::string(70, 'x') + "\r\n");
  ClearActivity();
  EXPECT_FALSE(bbs_.Exists("UserDoes.12"));
}

TEST_F(NodeFilesTest, ActivityFileGoesToTheSemaphoreDirectory) {
  const std::string semaphore = bbs_.MakeDir("SEM");
  // The path has no trailing backslash, so the separator has to be added; otherwise the file would
  // not land inside SEM.
  std::string dos = bbs_.DosPath("SEM");
  state::Config.bbsConfig.set(state::BbsConfig::multiLine, true);
  state::Config.bbsConfig.set(state::BbsConfig::semaphorePath, dos);
  Door.NodeNumber = 3;
  SetActivity("Using a door");
  EXPECT_EQ(bbs_.ReadFile("SEM/UserDoes.3"), "Using a door\r\n");
  ClearActivity();
  EXPECT_FALSE(bbs_.Exists("SEM/UserDoes.3"));
}

// A symlink planted as the activity file makes no write through it: the file the link names
// keeps its bytes, and the end removes the planted name.
TEST_F(NodeFilesTest, ActivityFileIsNeverWrittenThroughASymlink) {
  // An ordinary open for writing follows the link and would cut this file to nothing, so its bytes
  // show whether that happened.
  bbs_.WriteText("VICTIM", "precious");
  ASSERT_EQ(::symlink(bbs_.Path("VICTIM").c_str(), bbs_.Path("UserDoes.3").c_str()), 0);
  state::Config.bbsConfig.set(state::BbsConfig::multiLine, true);
  Door.NodeNumber = 3;
  SetActivity("Using a door");
  EXPECT_EQ(bbs_.ReadFile("VICTIM"), "precious");
  ClearActivity();
  // is_symlink looks at the name itself, so it would also notice a link whose target is gone.
  EXPECT_FALSE(std::filesystem::is_symlink(bbs_.Path("UserDoes.3")));
  EXPECT_EQ(bbs_.ReadFile("VICTIM"), "precious");
}

// A missing file, an empty line, a text and a number too large to convert give 1. A number that
// converts is kept in 8 bits: 258 - 256 = 2. A 0 is passed on as it is and does not become 1.
TEST_F(NodeFilesTest, PagingStateFromTheFile) {
  // clang-format off
  const std::pair<const char*, int> cases[] = {
      {nullptr, 1}, {"2\r\n", 2}, {"3\r\n", 3}, {"1\r\n", 1}, {"\r\n", 1}, {"abc\r\n", 1}, {" 2 \r\n2\r\n", 2},
      {"258\r\n", 2}, {"99999999999\r\n", 1}, {"0\r\n", 0},
  };
  // clang-format on
  for (const auto& [contents, state] : cases) {
    // Each case starts without the file, so the one with no contents really tests a missing file.
    std::remove(bbs_.Path("PAGESTAT.RA").c_str());
    if (contents != nullptr) bbs_.WriteText("PAGESTAT.RA", contents);
    EXPECT_EQ(ReadPagingState(), state) << (contents ? contents : "(missing)");
  }
}

TEST_F(NodeFilesTest, WritePagingStateReplacesTheFile) {
  bbs_.WriteText("PAGESTAT.RA", "1\r\nold\r\n");
  EXPECT_EQ(platform::RunMain([] { WritePagingState(3); }), 0);
  // The second line is gone too: the file is written anew, not changed in place.
  EXPECT_EQ(bbs_.ReadFile("PAGESTAT.RA"), "3\r\n");
  EXPECT_EQ(ReadPagingState(), 3);
}

// Both ends are excluded. If the start is before the end, the time must lie between them;
// otherwise the hours run over midnight, and it is enough to be after the start or before the end.
// At 12:00, 22:00-06:00 meets neither. Equal times count as over midnight, so 10:00-10:00 shuts
// out just 10:00 itself.
TEST_F(NodeFilesTest, PagingAllowedWithinTheHoursStrictly) {
  struct Case {
    const char *start, *end;
    int hour, minute;
    bool allowed;
  };
  // clang-format off
  const Case cases[] = {
      {"08:00", "22:00", 8, 0, false},  {"08:00", "22:00", 8, 1, true},  {"08:00", "22:00", 22, 0, false},
      {"08:00", "22:00", 12, 0, true},  {"22:00", "06:00", 23, 15, true}, {"22:00", "06:00", 5, 59, true},
      {"22:00", "06:00", 12, 0, false}, {"22:00", "06:00", 22, 0, false}, {"10:00", "10:00", 10, 0, false},
      {"10:00", "10:00", 10, 1, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    PagingHours(c.start, c.end);
    At(c.hour, c.minute);
    EXPECT_EQ(PagingAllowed(), c.allowed) << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute;
  }
}

TEST_F(NodeFilesTest, PagingStateOverridesTheHours) {
  PagingHours("08:00", "22:00");
  At(12, 0);
  // State 2 refuses a page at noon, inside the hours, and state 3 allows one at 23:00, outside
  // them. Without the file the state is 1 and the hours decide.
  bbs_.WriteText("PAGESTAT.RA", "2\r\n");
  EXPECT_FALSE(PagingAllowed());
  At(23, 0);
  bbs_.WriteText("PAGESTAT.RA", "3\r\n");
  EXPECT_TRUE(PagingAllowed());
}

TEST_F(NodeFilesTest, PagingHoursOfTheDay) {
  At(12, 0);  // a Thursday
  PagingHours("13:00", "14:00");
  // Days are counted from Sunday as 0, so Thursday is 4. Noon lies within this day's hours but
  // outside the 13:00-14:00 of the others, so reading the wrong day would refuse the page.
  state::Config.bbsConfig.set(state::PageStart(4), "08:00");
  state::Config.bbsConfig.set(state::PageEnd(4), "22:00");
  EXPECT_TRUE(PagingAllowed());
}

}  // namespace
}  // namespace tolven::bbsfiles
