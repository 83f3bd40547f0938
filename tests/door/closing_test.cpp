// The goodbye text and its one decision: the caller table is rebuilt only on the normal end,
// and only when the call-log record read last (as the list left its buffer) is a first-time
// caller's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/call_log.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "door/list_screen.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::door {
namespace {

using test_support::LoggedCall;

class Closing : public ::testing::Test {
 protected:
  Closing() {
    ResetDoorState();
    ControlSettings.usersFile = std::string_view(door_.bbs.DosPath("USERS.BBS"));
    ControlSettings.excludedName = "Sysop Sam";
    door_.bbs.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                          {.name = "Bob Marsh", .handle = "Bobby", .security = 10, .location = ""}});
  }
  ~Closing() override { ResetDoorState(); }

  // A log of 14 calls; `firstTime` lists the records (from 1) of first-time callers, the others
  // have `otherCount` calls.
  void OpenLog(const std::vector<int>& firstTime, int excluded = 0, std::int32_t otherCount = 9) {
    std::vector<LoggedCall> calls;
    for (int i = 1; i <= 14; ++i) {
      const bool isFirst = std::find(firstTime.begin(), firstTime.end(), i) != firstTime.end();
      calls.push_back({.line = 1,
                       .name = i == excluded ? "Sysop Sam" : "Ann Lee",
                       .city = "",
                       .speed = 2400,
                       .callCount = isFirst ? 1 : otherCount,
                       .logOn = "10:00",
                       .logOff = "10:10",
                       .attributes = 0});
    }
    door_.bbs.WriteCallLog(calls);
    ASSERT_EQ(CallLog.LogFile.Open(door_.bbs.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
              platform::dos::Error::Ok);
    ScanCallLog();
  }

  // A table made before Bob joined: one entry.
  void WriteStaleTable() {
    CallerEntry ann;
    ann.set(CallerEntry::name, "Ann Lee");
    door_.bbs.WriteRecords<CallerEntry>("TOLVEN.DAT", {ann});
  }
  std::size_t TableEntries() { return door_.bbs.ReadRecords<CallerEntry>("TOLVEN.DAT").size(); }

  test_support::OutputDoor door_;
};

TEST_F(Closing, RebuildsAfterTheRecordReadLastNotTheLastOfTheLog) {
  struct Case {
    const char* what;
    std::vector<int> firstTime;
    int excluded;
    int page;  // the page the list ended on
    bool rebuildTable;
    std::size_t entries;
  };
  // clang-format off
  const Case cases[] = {
      {"page 0 ends at record 12, a first-time caller's", {12}, 0, 0, true, 2},
      {"the log's last record is, but page 0 never read it", {14}, 0, 0, true, 1},
      {"page 1 read records 13 and 14", {14}, 0, 1, true, 2},
      {"page 1 read record 14 last, record 13 is not it", {13}, 0, 1, true, 1},
      {"the excluded caller's record read last counts too", {14}, 14, 1, true, 2},
      {"the fatal path never rebuilds", {12}, 0, 0, false, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog = CallLogState{};
    OpenLog(c.firstTime, c.excluded);
    ShowListPage(c.page);
    WriteStaleTable();
    ShowClosing(c.rebuildTable);
    EXPECT_EQ(TableEntries(), c.entries);
  }
}

TEST_F(Closing, OnlyACallCountOfExactlyOneRebuilds) {
  for (const std::int32_t count : {0, 2, -1, 65537, INT32_MIN}) {
    CallLog = CallLogState{};
    OpenLog({}, 0, count);
    ShowListPage(0);
    WriteStaleTable();
    ShowClosing(true);
    EXPECT_EQ(TableEntries(), 1u) << count;
  }
}

TEST_F(Closing, SaysGoodbyeOnAClearedScreen) {
  OpenLog({});
  ShowListPage(0);
  ShowClosing(true);
  EXPECT_EQ(test_support::RowTrimmed(1), "Thanks for using TOLVEN DOOR v0.10a");
  EXPECT_EQ(test_support::RowAttributes(1, 1, 1), "0F");
  const std::string credit = test_support::RowTrimmed(2);
  EXPECT_FALSE(credit.empty());
  const std::string attributes = test_support::RowAttributes(2, 1, static_cast<int>(credit.size()));
  // Bright white with one letter in yellow.
  int yellow = 0;
  for (std::size_t i = 0; i < attributes.size(); i += 2) yellow += attributes.substr(i, 2) == "0E";
  EXPECT_EQ(yellow, 1) << attributes;
  EXPECT_EQ(attributes.substr(0, 2), "0F");
  EXPECT_EQ(test_support::RowTrimmed(3), "");
}

}  // namespace
}  // namespace tolven::door
