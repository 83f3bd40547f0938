/*
 * Moves a fake clock forward by hand, calls DoorRunWatch to take a sample, and compares the global
 * state it leaves behind: time left, minutes used today, idle ticks, status rows and the end of
 * the call. A sample is measured against the one before it, so a base sample has to be taken
 * before the clock moves. The fixture takes that sample and records the warning hook's minutes in
 * a vector; the local-call test does its own setup.
 */
#include "runtime/input/watch.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/console.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "tests/runtime/input/door_run.h"
#include "tests/support/screen_text.h"

namespace tolven::input {
namespace {

using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using test_support::Call;
using test_support::DoorRun;
using test_support::ExitCodeOf;

constexpr std::uint32_t kMinute = kTicksPerMinute;

class WatchTest : public ::testing::Test {
 protected:
  WatchTest() {
    // Records the minutes in place of the default hook's text. The lambda holds this, so the hook
    // may be called only while the fixture lives.
    HotKeys.TimeWarningHook = [this](std::uint16_t left) { warnings_.push_back(left); };
    SetTimeLeft(60);
    DoorRunWatch();  // the first sample counts nothing
  }
  static void SetTimeLeft(std::uint16_t minutes) { Drop.exitInfo.set(ExitInfo::timeLeft, minutes); }
  static std::uint16_t TimeLeft() { return Drop.exitInfo.get(ExitInfo::timeLeft); }
  // Signed, because given time is taken off again: after -5 and then +7 minutes the count stands
  // two below where it began.
  static std::int16_t MinutesToday() { return Drop.exitInfo.User().get(UserRecord::minutesToday); }

  DoorRun door_;
  std::vector<std::uint16_t> warnings_;
};

// One tick short of a minute charges nothing. The tick that completes it moves both counters,
// calls the hook and leaves no remainder.
TEST_F(WatchTest, ChargesAMinuteEvery1092Ticks) {
  const std::int16_t today = MinutesToday();
  door_.clock.AdvanceTicks(kMinute - 1);
  DoorRunWatch();
  EXPECT_EQ(TimeLeft(), 60);
  door_.clock.AdvanceTicks(1);
  DoorRunWatch();
  EXPECT_EQ(TimeLeft(), 59);
  EXPECT_EQ(MinutesToday(), today + 1);
  EXPECT_EQ(warnings_, std::vector<std::uint16_t>{59});
  EXPECT_EQ(Watch.MinuteTicks, 0);
}

// A late sample loses no time: 60 goes to 59 and then 58, with one hook call for each minute, and
// the 7 spare ticks stay for the next one.
TEST_F(WatchTest, TwoMinutesGatheredInOneSampleAreChargedTwice) {
  door_.clock.AdvanceTicks(2 * kMinute + 7);
  DoorRunWatch();
  EXPECT_EQ(TimeLeft(), 58);
  EXPECT_EQ(warnings_, (std::vector<std::uint16_t>{59, 58}));
  EXPECT_EQ(Watch.MinuteTicks, 7);
}

// From 4 minutes the hook gets 3, 2 and 1. The fourth minute still reports 0 to the hook before
// the call ends with exit code 0.
TEST_F(WatchTest, WarnsEachOfTheLastMinutesAndEndsTheCallAtZero) {
  SetTimeLeft(4);
  for (int minute = 0; minute < 3; ++minute) {
    door_.clock.AdvanceTicks(kMinute);
    DoorRunWatch();
  }
  EXPECT_EQ(warnings_, (std::vector<std::uint16_t>{3, 2, 1}));
  door_.clock.AdvanceTicks(kMinute);
  EXPECT_EQ(ExitCodeOf(DoorRunWatch), 0);
  EXPECT_EQ(warnings_.back(), 0);
  EXPECT_EQ(TimeLeft(), 0);
}

TEST_F(WatchTest, DefaultHookWritesTheWarningsAndTheLimitText) {
  // Takes the place of the fixture's recording hook, so the texts reach the port.
  HotKeys.TimeWarningHook = DefaultTimeWarningHook;
  SetTimeLeft(4);
  for (int minute = 0; minute < 3; ++minute) {
    door_.clock.AdvanceTicks(kMinute);
    DoorRunWatch();
  }
  EXPECT_EQ(door_.port.output,
            "WARNING -- Time remaining: 3 minutes!\x07\r\n"
            "WARNING -- Time remaining: 2 minutes!\x07\r\n"
            "WARNING -- Time remaining: 1 minutes!\x07\r\n");
  // Emptied so that the limit text is compared alone; it also shows that no warning for 0 minutes
  // is written beside it.
  door_.port.output.clear();
  door_.clock.AdvanceTicks(kMinute);
  EXPECT_EQ(ExitCodeOf(DoorRunWatch), 0);
  EXPECT_EQ(door_.port.output, "Sorry, daily time limit exceeded -- call back tomorrow.\r\n");
}

// The unsigned 16-bit count wraps from 0 to 65535 when the minute is charged. The call must end
// all the same, so looking for exactly 0 after the charge would let it run on.
TEST_F(WatchTest, ADropFileWithNoTimeLeftEndsAtTheFirstMinute) {
  SetTimeLeft(0);
  door_.clock.AdvanceTicks(kMinute);
  EXPECT_EQ(ExitCodeOf(DoorRunWatch), 0);
  EXPECT_EQ(TimeLeft(), 65535);
}

TEST_F(WatchTest, FrozenTimeCountsTowardIdleButNotTowardMinutes) {
  Watch.TimeFrozen = true;
  // Starts from 0 so that the expected sum does not depend on earlier samples.
  Keys.IdleTicks = 0;
  door_.clock.AdvanceTicks(3 * kMinute);
  DoorRunWatch();
  EXPECT_EQ(Watch.MinuteTicks, 0);
  EXPECT_EQ(Keys.IdleTicks, 3 * kMinute);
  EXPECT_EQ(TimeLeft(), 60);
}

TEST_F(WatchTest, SampleAfterMidnightCountsNothing) {
  platform::LocalDateTime late;
  late.year = 1995, late.month = 12, late.day = 21, late.hour = 23, late.minute = 59, late.second = 59;
  door_.clock.Set(late);
  DoorRunWatch();
  // Read after the jump to 23:59:59 has been sampled, so whatever the jump did to the count stays
  // out of the comparison.
  const std::uint16_t before = Watch.MinuteTicks;
  door_.clock.AdvanceTicks(40);
  DoorRunWatch();
  EXPECT_EQ(Watch.MinuteTicks, before);
  // The sample past midnight counted nothing but became the new base, so these 5 ticks count in
  // full.
  door_.clock.AdvanceTicks(5);
  DoorRunWatch();
  EXPECT_EQ(Watch.MinuteTicks, before + 5);
}

TEST_F(WatchTest, LostCarrierEndsTheCallWithALogLine) {
  door_.port.carrier = false;
  EXPECT_EQ(ExitCodeOf(DoorRunWatch), 0);
  EXPECT_NE(door_.Log().find("Carrier lost."), std::string::npos);
  EXPECT_TRUE(door_.port.output.empty());
}

TEST(WatchLocalTest, LocalCallMakesNoCarrierTestButIsCharged) {
  DoorRun door(Call::Local);
  Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{30});
  DoorRunWatch();
  door.clock.AdvanceTicks(kMinute);
  DoorRunWatch();
  EXPECT_EQ(Drop.exitInfo.get(ExitInfo::timeLeft), 29);
  // Not a single port call was made, which covers the carrier test as well.
  EXPECT_TRUE(door.port.calls.empty());
}

// The two counters move in opposite directions: -5 gives 55 left and 5 more used, then +7 gives 62
// left and 2 fewer used than at the start.
TEST_F(WatchTest, AdjustMinutesMovesTimeOneMinuteAtATime) {
  const std::int16_t today = MinutesToday();
  AdjustMinutes(-5);
  EXPECT_EQ(TimeLeft(), 55);
  EXPECT_EQ(MinutesToday(), today + 5);
  AdjustMinutes(7);
  EXPECT_EQ(TimeLeft(), 62);
  EXPECT_EQ(MinutesToday(), today - 2);
  // Reaching no time left this way does not end the call by itself.
  EXPECT_EQ(ExitCodeOf([] { AdjustMinutes(-62); }), -1);
  EXPECT_EQ(TimeLeft(), 0);
}

TEST_F(WatchTest, PageOneShowsTheMinutesAndTheWantsChatMarkerLive) {
  state::Config.bbsConfig.set(state::BbsConfig::windowFore, std::uint8_t{14});
  state::Config.bbsConfig.set(state::BbsConfig::windowBack, std::uint8_t{1});
  Drop.exitInfo.set(ExitInfo::statusPage, std::uint8_t{1});
  platform::SetTextAttr(0x1E);
  Drop.exitInfo.set(ExitInfo::wantsChat, true);
  door_.clock.AdvanceTicks(kMinute);
  DoorRunWatch();
  const std::string row = test_support::RowText(25);
  EXPECT_EQ(row.substr(22, 10), "59 mins   ");
  EXPECT_EQ(row.substr(56, 12), "[WANTS CHAT]");
  // 0x9E is the window colour 0x1E (14 on 1) with the blink bit 0x80 added. Column 57 is string
  // offset 56, where the marker begins.
  EXPECT_EQ(test_support::RowAttributes(25, 57, 57), "9E");
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
  EXPECT_EQ(Watch.ShownMinutesLeft, 59);

  // A minute changed by the sysop shows at the next pass, without a redraw of the page.
  test_support::PaintScreen(std::string(24, '\n') + std::string(80, '#'));
  AdjustMinutes(3);
  // The # signs still standing in columns 1 to 22 show that the page was not drawn again.
  EXPECT_EQ(test_support::RowText(25).substr(0, 32), std::string(22, '#') + "62 mins   ");
}

TEST_F(WatchTest, PageFourClockIsRewrittenAfterMoreThanAMinute) {
  Drop.exitInfo.set(ExitInfo::statusPage, std::uint8_t{4});
  // Frozen so that the jump to 23:59 below charges no minutes and cannot end the call.
  Watch.TimeFrozen = true;
  DoorRunWatch();
  EXPECT_EQ(test_support::RowText(24).substr(67, 12), "[Time:10:00]");
  door_.clock.AdvanceTicks(kMinute);
  DoorRunWatch();
  EXPECT_EQ(test_support::RowText(24).substr(67, 12), "[Time:10:00]");
  door_.clock.AdvanceTicks(1);
  DoorRunWatch();
  EXPECT_EQ(test_support::RowText(24).substr(67, 12), "[Time:10:01]");

  // After midnight the counter is below the last writing: the clock is written at once.
  platform::LocalDateTime late;
  late.year = 1995, late.month = 12, late.day = 21, late.hour = 23, late.minute = 59, late.second = 50;
  door_.clock.Set(late);
  DoorRunWatch();
  EXPECT_EQ(test_support::RowText(24).substr(67, 12), "[Time:23:59]");
  // This leads to 00:00:05. Fifteen seconds are far less than the minute otherwise needed, so the
  // lower counter alone causes the writing.
  door_.clock.AdvanceMilliseconds(15'000);
  DoorRunWatch();
  EXPECT_EQ(test_support::RowText(24).substr(67, 12), "[Time:00:00]");
}

}  // namespace
}  // namespace tolven::input
