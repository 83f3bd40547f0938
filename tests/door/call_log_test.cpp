/*
 * Checks how call-log records turn into the day's statistics, first on records made in memory,
 * then on log files in a test board's directory. CountCalls adds up the records and
 * FinishCallStats derives percentages, hours and minutes from the sums, so it has to run second.
 * The file tests go through ScanCallLog, which reads the shared CallLog and leaves its results in
 * the shared CallStats. Apart from the test of a missing log, they open the log first, with
 * CallRecord's size as the record size.
 */
#include "door/call_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "door/control_file.h"
#include "door/driver.h"
#include "platform/dos/halt.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "tests/support/bbs_fixture.h"

namespace tolven::door {
namespace {

// The defaults make an ordinary call: a count of 5 is no new caller, and attributes of 0 let the
// minutes count.
CallRecord Call(std::string_view name, std::uint16_t speed, std::string_view on, std::string_view off,
                std::int32_t callCount = 5, std::uint8_t attributes = 0) {
  CallRecord record;
  record.set(CallRecord::callerName, name);
  record.set(CallRecord::speed, speed);
  record.set(CallRecord::logOn, on);
  record.set(CallRecord::logOff, off);
  record.set(CallRecord::callCount, callCount);
  record.set(CallRecord::attributes, attributes);
  return record;
}

CallStatsState Count(std::initializer_list<CallRecord> records, std::string_view excluded = "Sysop") {
  CallStatsState stats;
  CountCalls(std::vector<CallRecord>(records), excluded, stats);
  FinishCallStats(stats);
  return stats;
}

// An end hour below the start hour adds a day: 23:50 is minute 1430 and 00:20 becomes 20 + 1440 =
// 1460, which gives 30. With equal hours nothing is added, so 10:50 to 10:05 stays 605 - 650 =
// -45.
TEST(CallMinutes, OnlyTheHoursChooseTheRule) {
  struct Case {
    const char *on, *off;
    std::int32_t minutes;
  };
  // clang-format off
  const Case cases[] = {
      {"10:05", "10:35", 30},   {"23:50", "00:20", 30},  // past midnight
      {"10:50", "10:05", -45},                           // same hour, earlier minute
      {"10:50", "11:05", 15},   {"09:00", "09:00", 0},
      {" 9:05", "10:05", 60},                            // leading space read as a number
      {"xx:05", "01:05", 60},   {"10:5", "10:15", 10},   // unreadable parts count as 0
      {"", "", 0},              {"10", "11", 60},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(CallMinutes(c.on, c.off), c.minutes) << c.on << "-" << c.off;
}

TEST(SpeedClassOf, ExactSpeedsOnlyElseOther) {
  EXPECT_EQ(SpeedClassOf(1200), 0u);
  EXPECT_EQ(SpeedClassOf(14400), 3u);
  EXPECT_EQ(SpeedClassOf(28800), 6u);
  for (const std::uint16_t other : {0, 300, 2401, 38400}) EXPECT_EQ(SpeedClassOf(other), 7u) << other;
}

// Halves show the rounding: 1 of 8 is 12.5 and gives 13, 1 of 200 is 0.5 and gives 1, but 1 of 201
// is just below a half and gives 0. A total of 0 gives 0 instead of dividing by it.
TEST(SpeedPercent, DividesFirstAndRoundsHalvesAwayFromZero) {
  struct Case {
    std::int32_t count, total, percent;
  };
  const Case cases[] = {{3, 4, 75}, {1, 4, 25},  {1, 3, 33}, {2, 3, 67},  {1, 8, 13}, {3, 8, 38},
                        {0, 5, 0},  {5, 5, 100}, {1, 0, 0},  {1, 200, 1}, {1, 201, 0}};
  for (const Case& c : cases) EXPECT_EQ(SpeedPercent(c.count, c.total), c.percent) << c.count << "/" << c.total;
}

// 65537 is 65536 + 1, so it would pass for a new caller if the count were cut to sixteen bits
// before the comparison.
TEST(CallStats, OnlyACallCountOfExactlyOneIsANewCaller) {
  for (const std::int32_t count : {1, 0, 2, -1, 65537, INT32_MIN}) {
    const CallStatsState stats = Count({Call("Ann", 2400, "10:00", "10:30", count)});
    EXPECT_EQ(stats.newCallers, count == 1 ? 1 : 0) << count;
    EXPECT_EQ(stats.callsToday, 1) << count;
  }
}

// New callers are counted apart from the exclusion: if excluded records were dropped before that
// check, newCallers would be 0 here. The percentages use the calls left after the exclusion, so
// Ann's single call is 100 percent.
TEST(CallStats, ExcludedCallerCountsOnlyAsANewCaller) {
  const CallStatsState stats = Count({Call("Sysop", 2400, "10:00", "11:00", 1), Call("Ann", 2400, "10:00", "10:30")});
  EXPECT_EQ(stats.callsToday, 1);
  EXPECT_EQ(stats.newCallers, 1);
  EXPECT_EQ(stats.speedCount[1], 1);
  EXPECT_EQ(stats.totalMinutes, 30);
  EXPECT_EQ(stats.speedPercent[1], 100);
}

TEST(CallStats, ExclusionComparesLetterCase) {
  EXPECT_EQ(Count({Call("sysop", 2400, "10:00", "10:01")}).callsToday, 1);
}

TEST(CallStats, AttributesKeepTheCallButNotItsMinutes) {
  const CallStatsState stats = Count({Call("Ann", 9600, "10:00", "11:00", 3, 1), Call("Bob", 9600, "10:00", "10:10")});
  EXPECT_EQ(stats.callsToday, 2);
  EXPECT_EQ(stats.speedCount[2], 2);
  EXPECT_EQ(stats.totalMinutes, 10);
}

TEST(CallStats, SpeedsZeroAndUnlistedAreOtherSpeeds) {
  const CallStatsState stats =
      Count({Call("A", 0, "", ""), Call("B", 38400, "", ""), Call("C", 2400, "", ""), Call("D", 2400, "", "")});
  EXPECT_EQ(stats.speedCount[7], 2);
  EXPECT_EQ(stats.speedPercent[7], 50);
  EXPECT_EQ(stats.speedPercent[1], 50);
}

// Each share is rounded by itself, so the three add up to 99 and nothing makes up the missing 1.
TEST(CallStats, PercentagesOfThreeClasses) {
  const CallStatsState stats = Count({Call("A", 1200, "", ""), Call("B", 2400, "", ""), Call("C", 9600, "", "")});
  EXPECT_EQ(stats.speedPercent[0], 33);
  EXPECT_EQ(stats.speedPercent[1], 33);
  EXPECT_EQ(stats.speedPercent[2], 33);
  EXPECT_EQ(stats.speedPercent[3], 0);
}

// The division cuts towards zero, so -45 gives 0 hours and -45 minutes, not -1 and 15. Such a
// total is possible because CallMinutes can return a negative number.
TEST(CallStats, OnlineTimeSplitsIntoHoursAndMinutes) {
  struct Case {
    std::int32_t total, hours, minutes;
  };
  const Case cases[] = {{59, 0, 59}, {60, 1, 0}, {61, 1, 1}, {90, 1, 30}, {120, 2, 0}, {-45, 0, -45}, {0, 0, 0}};
  for (const Case& c : cases) {
    CallStatsState stats;
    stats.totalMinutes = c.total;
    FinishCallStats(stats);
    EXPECT_EQ(stats.onlineHours, c.hours) << c.total;
    EXPECT_EQ(stats.onlineMinutes, c.minutes) << c.total;
    EXPECT_EQ(stats.totalMinutes, c.total);
  }
}

TEST(CallStats, OnlyExcludedCallsGiveZeroEverywhere) {
  const CallStatsState stats = Count({Call("Sysop", 2400, "10:00", "12:00"), Call("Sysop", 1200, "10:00", "12:00")});
  EXPECT_EQ(stats.callsToday, 0);
  EXPECT_EQ(stats.totalMinutes, 0);
  for (const std::int32_t percent : stats.speedPercent) EXPECT_EQ(percent, 0);
  for (const std::int32_t count : stats.speedCount) EXPECT_EQ(count, 0);
}

// A sixteen-bit counter would end at 70000 - 65536 = 4464. The minutes are 70000 * 30 = 2100000,
// and divided by 60 they make 35000 hours, which is itself too many for a signed sixteen-bit
// field.
TEST(CallStats, CountersDoNotWrapAtSixteenBits) {
  CallStatsState stats;
  const CallRecord call = Call("Ann", 2400, "10:00", "10:30", 1);
  CountCalls(std::vector<CallRecord>(70000, call), "Sysop", stats);
  FinishCallStats(stats);
  EXPECT_EQ(stats.callsToday, 70000);
  EXPECT_EQ(stats.newCallers, 70000);
  EXPECT_EQ(stats.totalMinutes, 2100000);
  EXPECT_EQ(stats.onlineHours, 35000);
  EXPECT_EQ(stats.speedPercent[1], 100);
}

// The scan works on process-wide state, hence the resets before and after each test. As a member,
// bbs_ is destroyed after TearDown, so it still exists while the state is reset.
class ScanCallLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    ResetDoorState();
    ControlSettings.excludedName = "Sysop";
  }
  void TearDown() override {
    ResetDoorState();
    ResetRuntimeState();
  }
  test_support::BbsFixture bbs_;
};

// The excluded call adds a new caller but no minutes, which leaves 20 + 40 = 60. Going back to
// position 0 must not disturb CallLog.Record, since the closing screen decides by the record read
// last.
TEST_F(ScanCallLogTest, CountsWholeRecordsAndRewinds) {
  std::string bytes;
  for (const CallRecord& call : {Call("Ann", 2400, "10:00", "10:20"), Call("Sysop", 2400, "10:00", "11:00", 1),
                                 Call("Bob", 9600, "10:00", "10:40", 3)}) {
    bytes.append(reinterpret_cast<const char*>(call.data()), CallRecord::kSize);
  }
  bytes.append(50, 'x');  // an incomplete last record is not read
  bbs_.WriteText("LASTCALL.BBS", bytes);
  ASSERT_EQ(CallLog.LogFile.Open(bbs_.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
            platform::dos::Error::Ok);

  ScanCallLog();
  EXPECT_EQ(CallStats.callsToday, 2);
  EXPECT_EQ(CallStats.newCallers, 1);
  EXPECT_EQ(CallStats.totalMinutes, 60);
  EXPECT_EQ(CallStats.onlineHours, 1);
  EXPECT_EQ(CallStats.speedPercent[1], 50);
  EXPECT_EQ(CallLog.Record.get(CallRecord::callerName), "Bob") << "the record read last";
  const auto position = CallLog.LogFile.Position();
  ASSERT_EQ(position.error, platform::dos::Error::Ok);
  EXPECT_EQ(position.value, 0u);
}

// A log this large is counted in parts by several threads: the totals are those of one pass.
TEST_F(ScanCallLogTest, ALargeLogCountsEveryRecordOnceAndEndsOnRequest) {
  static constexpr std::uint16_t kSpeeds[] = {1200, 2400, 9600, 14400, 0, 28800, 38400};
  std::vector<CallRecord> calls;
  // The 77 records beyond three full shares exercise the leftover, where a record could be lost or
  // counted twice. Names, speeds, times, counts and attributes repeat at different periods, so the
  // cases mix differently along the log.
  for (std::size_t i = 0; i < 3 * kRecordsPerScanThread + 77; ++i) {
    calls.push_back(Call(i % 13 == 0 ? "Sysop" : "Caller " + std::to_string(i % 500), kSpeeds[i % 7],
                         i % 3 == 0 ? "23:50" : "10:05", i % 5 == 0 ? "00:20" : "10:35",
                         static_cast<std::int32_t>(1 + i % 4), static_cast<std::uint8_t>(i % 11 == 0)));
  }
  std::string bytes;
  for (const CallRecord& call : calls) bytes.append(reinterpret_cast<const char*>(call.data()), CallRecord::kSize);
  bbs_.WriteText("LASTCALL.BBS", bytes);
  ASSERT_EQ(CallLog.LogFile.Open(bbs_.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
            platform::dos::Error::Ok);
  CallStatsState expected;
  CountCalls(calls, "Sysop", expected);
  FinishCallStats(expected);

  ScanCallLog();
  EXPECT_EQ(CallStats.callsToday, expected.callsToday);
  EXPECT_EQ(CallStats.newCallers, expected.newCallers);
  EXPECT_EQ(CallStats.totalMinutes, expected.totalMinutes);
  EXPECT_EQ(CallStats.speedCount, expected.speedCount);
  EXPECT_EQ(CallStats.speedPercent, expected.speedPercent);
  EXPECT_EQ(CallLog.Record, calls.back()) << "the record read last";

  state::Door.DoorStarted = true;
  state::Door.LocalMode = true;
  // The handlers must be in place before the raise, as the default action of SIGTERM would end the
  // whole test process. The signal is then already pending when the scan starts.
  platform::InstallSignalHandlers();
  std::raise(SIGTERM);
  EXPECT_THROW(ScanCallLog(), platform::ProgramEnd);
  EXPECT_EQ(platform::TakePendingSignal(), platform::PendingSignal::None) << "the scan acted on the signal";
}

// Work alongside the scan (the first page's table build) is done by this thread while the
// others count a large log, and not at all for a log one thread counts; work that ends the
// program stops the counting threads on the way out.
TEST_F(ScanCallLogTest, WorkAlongsideIsDoneWhileOtherThreadsCountALargeLog) {
  const auto writeLog = [&](std::size_t records) {
    const CallRecord call = Call("Ann", 2400, "10:00", "10:20");
    std::string bytes;
    for (std::size_t i = 0; i < records; ++i)
      bytes.append(reinterpret_cast<const char*>(call.data()), CallRecord::kSize);
    bbs_.WriteText("LASTCALL.BBS", bytes);
    // On the first round no log is open yet, so the result of closing does not matter.
    static_cast<void>(CallLog.LogFile.Close());
    ASSERT_EQ(CallLog.LogFile.Open(bbs_.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
              platform::dos::Error::Ok);
  };
  int done = 0;
  const auto alongside = [&] { ++done; };

  // Ten records are too few for more threads, so the work is skipped and done stays 0. Code that
  // passes work in cannot assume it has been carried out when the scan returns.
  writeLog(10);
  ScanCallLog(alongside);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(CallStats.callsToday, 10);

  const std::size_t large = 2 * kRecordsPerScanThread + 5;
  writeLog(large);
  ScanCallLog(alongside);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(CallStats.callsToday, static_cast<std::int32_t>(large));
  EXPECT_EQ(CallStats.totalMinutes, static_cast<std::int32_t>(20 * large));

  // The large log from the step above is still open; with a small one the work would not run and
  // nothing would be thrown.
  EXPECT_THROW(ScanCallLog([] { platform::Halt(0); }), platform::ProgramEnd);
}

// Nothing here opens the log. FAIL covers a scan that returns normally, which the catch alone
// would let pass unnoticed.
TEST_F(ScanCallLogTest, ALogThatCouldNotBeOpenedFailsAtItsFirstRead) {
  try {
    ScanCallLog();
    FAIL() << "the scan went on without its file";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, platform::dos::ErrorNumber(platform::dos::Error::FileNotOpen));
    EXPECT_TRUE(end.errorAddress.has_value());
  }
}

}  // namespace
}  // namespace tolven::door
