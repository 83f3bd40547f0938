// A caller who waits for a key: the door sleeps until the watch has something to do, and
// everything the watch does happens at the tick it happens at when the door looks every tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/watch.h"
#include "tests/runtime/input/door_run.h"

namespace tolven::input {
namespace {

using state::Drop;
using state::ExitInfo;
using test_support::DoorRun;
using test_support::ExitCodeOf;

constexpr std::uint32_t kMinute = kTicksPerMinute;

struct Scenario {
  const char* name;
  std::uint16_t minutesLeft;
  std::uint8_t statusPage;
  bool timeFrozen;
  std::optional<std::uint32_t> keyAfterTicks;  // a local key comes this long after the start
};

// What the watch did, and at which tick after the start.
struct Happened {
  std::vector<std::string> events;
  std::string callerOutput;
  int exitCode = -1;
  std::uint32_t endTick = 0;
  std::uint64_t wakeUps = 0;
};

// The test clock with a key scripted at a tick: it arrives between two polls, however long the
// wait, as a key on the terminal ends a real wait.
class ScriptedClock : public platform::FakeClock {
 public:
  void Start(std::optional<std::uint32_t> keyAfter) {
    start_ = Ticks();
    if (keyAfter) keyAt_ = start_ + *keyAfter;
  }
  std::uint32_t SinceStart() { return Ticks() - start_; }
  std::uint64_t wakeUps = 0;
  std::function<void()> beforeWait;  // sees what the poll before the wait did

 protected:
  void Advance(std::uint32_t target) {
    if (beforeWait) beforeWait();
    ++wakeUps;
    if (keyAt_ && target >= *keyAt_) target = *keyAt_;
    AdvanceTicks(target - Ticks());
    if (keyAt_ && Ticks() >= *keyAt_) {
      platform::PushKeys("k");
      keyAt_.reset();
    }
  }

 private:
  std::uint32_t start_ = 0;
  std::optional<std::uint32_t> keyAt_;
};

// Looks every tick: how the door waited before it slept until something was due.
class EveryTickClock final : public ScriptedClock {
 public:
  void IdleWait() override { Advance(Ticks() + 1); }
};

// Sleeps as the real clock does: until the tick asked for, at least to the next.
class UntilDueClock final : public ScriptedClock {
 public:
  void IdleWait() override { Advance(Ticks() + 1); }
  void IdleWaitUntil(std::uint32_t tick) override { Advance(std::max(tick, Ticks() + 1)); }
};

Happened RunWaiting(const Scenario& scenario, ScriptedClock& clock) {
  DoorRun door;
  platform::SetClock(&clock);
  Happened happened;
  const auto note = [&](const std::string& what) {
    happened.events.push_back(what + " at " + std::to_string(clock.SinceStart()));
  };
  Drop.exitInfo.set(ExitInfo::timeLeft, scenario.minutesLeft);
  Drop.exitInfo.set(ExitInfo::statusPage, scenario.statusPage);
  Watch.TimeFrozen = scenario.timeFrozen;
  HotKeys.TimeWarningHook = [&](std::uint16_t left) {
    note("minute charged, " + std::to_string(left) + " left");
    DefaultTimeWarningHook(left);
  };
  HotKeys.InactivityHook = [&](std::uint16_t minutes) {
    note("idle " + std::to_string(minutes) + " minutes");
    return DefaultInactivityHook(minutes);
  };
  std::uint32_t clockShownAt = 0;
  clock.beforeWait = [&] {
    if (Watch.ClockShownAt == clockShownAt) return;
    clockShownAt = Watch.ClockShownAt;
    note("clock shown");
  };
  clock.Start(scenario.keyAfterTicks);
  happened.exitCode = ExitCodeOf([&] {
    for (;;) note(std::string("key ") + static_cast<char>(DoorReadKey()));
  });
  happened.endTick = clock.SinceStart();
  happened.callerOutput = door.port.output;
  happened.wakeUps = clock.wakeUps;
  return happened;
}

class IdleWaitTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(IdleWaitTest, TheWatchActsAtTheSameTicksWithAtMostOneWakeUpASecond) {
  EveryTickClock everyTick;
  UntilDueClock untilDue;
  const Happened looked = RunWaiting(GetParam(), everyTick);
  const Happened slept = RunWaiting(GetParam(), untilDue);

  EXPECT_EQ(slept.events, looked.events);
  EXPECT_EQ(slept.callerOutput, looked.callerOutput);
  EXPECT_EQ(slept.exitCode, 0);
  EXPECT_EQ(looked.exitCode, 0);
  EXPECT_EQ(slept.endTick, looked.endTick);
  // A tick is 1/18.2 of a second: one wake-up a second at most is one every 18 ticks.
  EXPECT_LE(slept.wakeUps * 18, slept.endTick) << slept.wakeUps << " wake-ups in " << slept.endTick << " ticks";
  EXPECT_GE(looked.wakeUps + 1, looked.endTick);
}

INSTANTIATE_TEST_SUITE_P(Waits, IdleWaitTest,
                         ::testing::Values(
                             // Three minutes left: warnings at 2 and 1, the time limit ends the call at the third.
                             Scenario{"TimeRunsOut", 3, 1, false, std::nullopt},
                             // Plenty of time: the inactivity warning at three idle minutes, the end at four.
                             Scenario{"InactivityEnds", 30, 1, false, std::nullopt},
                             // A key half-way through the third minute starts the idle count again.
                             Scenario{"KeyRestartsTheIdleCount", 6, 1, false, 2 * kMinute + kMinute / 2},
                             // The status line's clock on page 4 is updated each minute.
                             Scenario{"ClockOnPageFour", 30, 4, false, 90},
                             // Frozen time charges nothing: only inactivity ends the call.
                             Scenario{"TimeFrozen", 2, 1, true, std::nullopt}),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolven::input
