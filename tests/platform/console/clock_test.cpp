/*
 * Checks the replaceable clock: what Now and TickCount report, how Sleep and IdleWait move a fake
 * clock, and how long a wait for a given tick lasts. Ticks count from midnight at 1193182/65536 a
 * second, so the expected counts follow from the time of day alone. The fixture installs its fake
 * clock before each test and takes it out afterwards.
 */
#include "platform/console/clock.h"

#include <gtest/gtest.h>

namespace tolven::platform {
namespace {

LocalDateTime At(int year, int month, int day, int hour, int minute, int second, int hundredths = 0) {
  LocalDateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.hundredths = hundredths;
  return t;
}

// The weekday is an argument of its own because At leaves dayOfWeek unset; expected.dayOfWeek is
// not compared.
void ExpectDateTime(const LocalDateTime& t, const LocalDateTime& expected, int dayOfWeek) {
  EXPECT_EQ(t.year, expected.year);
  EXPECT_EQ(t.month, expected.month);
  EXPECT_EQ(t.day, expected.day);
  EXPECT_EQ(t.dayOfWeek, dayOfWeek);
  EXPECT_EQ(t.hour, expected.hour);
  EXPECT_EQ(t.minute, expected.minute);
  EXPECT_EQ(t.second, expected.second);
  EXPECT_EQ(t.hundredths, expected.hundredths);
}

class ClockTest : public testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }

  FakeClock clock_;
};

TEST_F(ClockTest, TheFakeClockStartsOnAThursdayMorningAndMovesOnlyWhenTold) {
  ExpectDateTime(Now(), At(1995, 12, 21, 10, 0, 0), 4);
  EXPECT_EQ(TickCount(), 655434u);  // 36000 s at 1193182/65536 Hz
  EXPECT_EQ(TickCount(), 655434u);

  Sleep(1500);
  ExpectDateTime(Now(), At(1995, 12, 21, 10, 0, 1, 50), 4);
  IdleWait();
  IdleWait();
  EXPECT_EQ(clock_.IdleWaits(), 2u);
}

TEST_F(ClockTest, TicksAdvanceExactlyWhateverThePositionInsideATick) {
  // A tick lasts about 54.9 ms and 10:00:00 lies 0.45 of the way through one, so the next begins
  // some 30 ms later: offsets up to 27 stay in the first tick, 54 and 55 fall in the second.
  for (std::uint64_t offset : {0u, 1u, 13u, 27u, 54u, 55u}) {
    clock_.Set(At(1995, 12, 21, 10, 0, 0));
    clock_.AdvanceMilliseconds(offset);
    const std::uint32_t before = TickCount();
    clock_.AdvanceTicks(1);
    EXPECT_EQ(TickCount(), before + 1) << offset;
    clock_.AdvanceTicks(1092);
    EXPECT_EQ(TickCount(), before + 1093) << offset;
    IdleWait();
    EXPECT_EQ(TickCount(), before + 1094) << offset;
  }
}

TEST_F(ClockTest, CrossingMidnightMovesTheDateAndRestartsTheTickCounter) {
  clock_.Set(At(1995, 12, 31, 23, 59, 59, 50));
  const std::uint32_t lateTicks = TickCount();
  EXPECT_EQ(lateTicks, TicksAt(At(1995, 12, 31, 23, 59, 59, 50)));
  clock_.AdvanceMilliseconds(1000);
  ExpectDateTime(Now(), At(1996, 1, 1, 0, 0, 0, 50), 1);
  // Half a second past midnight is 0.5 * 18.2065 = 9.1 ticks, counted as 9.
  EXPECT_EQ(TickCount(), 9u);

  clock_.Set(At(1996, 2, 28, 23, 59, 0));
  // 2184 ticks last about 119.96 s, so the clock stops just short of 00:01 on the leap day.
  clock_.AdvanceTicks(1092 * 2);  // two minutes of ticks
  EXPECT_EQ(Now().day, 29);
  EXPECT_EQ(Now().hour, 0);
  EXPECT_EQ(Now().minute, 0);
  EXPECT_LT(TickCount(), 1092u);

  clock_.Set(At(1996, 2, 29, 12, 0, 0));
  clock_.AdvanceMilliseconds(86'400'000ull * 366);
  ExpectDateTime(Now(), At(1997, 3, 1, 12, 0, 0), 6);
}

// A wait for a tick lasts until that tick's first microsecond: at least to the next tick, at
// most to midnight, and a tick counted before midnight that the restarted counter has left
// behind waits only to the next tick.
TEST(MicrosUntilTick, EndsAtTheTickAtLeastTheNextAtMostMidnight) {
  constexpr std::int64_t kDay = 86'400'000'000;
  constexpr std::int64_t kFirstTick = 54926;  // 65536 / 1193182 s, rounded up to the microsecond
  constexpr std::int64_t kMinute = 60'000'000;
  EXPECT_EQ(MicrosUntilTick(1, 0), kFirstTick);
  EXPECT_EQ(MicrosUntilTick(1, 100), kFirstTick - 100);
  EXPECT_EQ(MicrosUntilTick(0, 100), kFirstTick - 100) << "a tick already shown waits to the next";
  EXPECT_EQ(MicrosUntilTick(5, 10 * kMinute), MicrosUntilTick(TicksAt({.hour = 0, .minute = 10}) + 1, 10 * kMinute));
  // 10:00:00 is already 0.45 into its tick, so the wait is 1091.55 / 18.2065 = 59.95 s.
  const std::int64_t aMinute = MicrosUntilTick(TicksAt({.hour = 10}) + 1092, 10 * 60 * kMinute);
  EXPECT_GT(aMinute, 59'900'000);
  EXPECT_LT(aMinute, 60'000'000);
  EXPECT_EQ(MicrosUntilTick(1'573'100, kDay - 1000), 1000) << "the day ends first";
  EXPECT_EQ(MicrosUntilTick(1'573'000, 1000), kFirstTick - 1000) << "counted before midnight";
}

TEST(RealClock, IsInUseUnlessAClockIsInstalled) {
  FakeClock fake;
  SetClock(&fake);
  EXPECT_EQ(&TheClock(), &fake);
  // The fake is a local object, so it is uninstalled before it goes out of scope.
  SetClock(nullptr);
  EXPECT_NE(&TheClock(), &fake);
  const LocalDateTime now = Now();
  EXPECT_GE(now.year, 2024);
  // A day holds 1573042.67 ticks, so 1573042 is the highest count.
  EXPECT_LT(TickCount(), 1573043u);
}

}  // namespace
}  // namespace tolven::platform
