/*
 * Drives the input layer from both ends, with bytes scripted on the caller's port and keys pushed
 * to the local keyboard. PollInput turns them into PC keys, runs hot keys, selects status pages
 * and fills LocalKeyBuffer and RemoteKeyBuffer; DoorReadKey then takes bytes out, local ones
 * first. The watch runs along with the polls, which is why a lost carrier or an idle caller can
 * end the program from inside a read. Time moves with the fake clock, so delays and timeouts are
 * checked to the tick.
 */
#include "runtime/input/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "tests/runtime/input/door_run.h"
#include "util/text.h"

namespace tolven::input {
namespace {

using namespace std::string_literals;
using state::Drop;
using state::ExitInfo;
using test_support::Call;
using test_support::DoorRun;
using test_support::ExitCodeOf;

constexpr std::uint32_t kMinute = kTicksPerMinute;

// Counts bytes, not keys: an extended key takes two, a zero and its scan code. DoorReadKey waits
// for input, so n must not exceed what has been supplied.
std::string ReadKeys(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += static_cast<char>(DoorReadKey());
  return keys;
}

class KeysTest : public ::testing::Test {
 protected:
  DoorRun door_;
};

// The ten bytes: Up becomes zero and 0x48, the unknown ESC [ Z passes through as three, 0x7F and
// 0x07 each become zero and 0x53 (Delete), and x stays one.
TEST_F(KeysTest, CallerSequencesArriveAsPcKeys) {
  door_.port.Script("\x1B[A\x1B[Z\x7F\x07x");
  EXPECT_EQ(ReadKeys(10), "\0\x48\x1B[Z\0\x53\0\x53x"s);
}

TEST_F(KeysTest, LoneEscFromTheCallerIsDeliveredAfterAbout100Milliseconds) {
  door_.port.Script("\x1B");
  const std::uint32_t before = platform::TickCount();
  EXPECT_TRUE(PollInput());
  EXPECT_EQ(Keys.RemoteKeyBuffer, "\x1B");
  // 10 waits of 10 ms: about two ticks.
  EXPECT_EQ(platform::TickCount() - before, 2u);
}

TEST_F(KeysTest, WaitInsideEscBracketEndsOnlyWithTheCarrier) {
  class CarrierDroppingClock : public platform::FakeClock {
   public:
    explicit CarrierDroppingClock(test_support::FakePort& port) : port_(port) {}
    void IdleWait() override {
      FakeClock::IdleWait();
      // The base class has already counted this wait, so the key arrives at wait 10 and the
      // carrier drops at wait 40. Reaching 40 proves that neither a timeout nor a local key ends
      // the wait.
      if (IdleWaits() == 10) platform::PushKeys("k");
      if (IdleWaits() == 40) port_.carrier = false;
    }

   private:
    test_support::FakePort& port_;
  } clock(door_.port);
  platform::SetClock(&clock);
  door_.port.Script("\x1B[");

  EXPECT_EQ(ExitCodeOf([] { PollInput(); }), 0);
  EXPECT_EQ(clock.IdleWaits(), 40u);
  EXPECT_NE(door_.Log().find("Carrier lost."), std::string::npos);
  // The local key typed meanwhile was not read while the sequence waited.
  EXPECT_TRUE(Keys.LocalKeyBuffer.empty());
  EXPECT_TRUE(platform::KeyPressed());
}

TEST_F(KeysTest, LocalKeysWinExceptForTheScanCodeOfACallersPendingKey) {
  door_.port.Script("\x1B[B");
  platform::PushKeys("L");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(DoorReadKey(), 'L');
  EXPECT_TRUE(Keys.LastKeyWasLocal);
  EXPECT_EQ(DoorReadKey(), 0);
  EXPECT_FALSE(Keys.LastKeyWasLocal);
  // The caller's zero byte is out, so its scan code 0x50 must come next; a local M in between
  // would split the pair and make 0x50 look like the letter P.
  EXPECT_TRUE(Keys.RemotePairPending);

  platform::PushKeys("M");
  ASSERT_TRUE(PollInput());
  EXPECT_EQ(DoorReadKey(), 0x50);
  EXPECT_FALSE(Keys.RemotePairPending);
  EXPECT_EQ(DoorReadKey(), 'M');
}

TEST_F(KeysTest, FunctionKeysSelectStatusPagesAndQueueNothing) {
  for (std::uint8_t scan : {0x3C, 0x42, 0x43, 0x44}) {
    platform::PushKeys(std::string{'\0', static_cast<char>(scan)});
    PollInput();
    EXPECT_TRUE(Keys.LocalKeyBuffer.empty()) << int(scan);
    // F1 has scan code 0x3B, so subtracting 0x3A gives the page: F8 is 0x42 and selects page 8.
    EXPECT_EQ(Drop.exitInfo.get(ExitInfo::statusPage), scan - 0x3A) << int(scan);
  }
}

TEST_F(KeysTest, FunctionKeysOneToSevenAndTenNeverRunAHandlerButEightAndNineMay) {
  std::vector<int> ran;
  // The scan code is captured by value because the handlers run after the loop. All ten keys get a
  // handler, so one that does not run below was passed over by choice, not for want of an entry.
  for (std::uint8_t scan = 0x3B; scan <= 0x44; ++scan)
    HotKeys.HotKeyTable[scan] = [&ran, scan] { ran.push_back(scan); };
  struct Case {
    std::uint8_t scan;
    bool enabled, runs;
  };
  const Case cases[] = {{0x3B, true, false}, {0x41, true, false}, {0x44, true, false},
                        {0x42, true, true},  {0x43, true, true},  {0x42, false, false}};
  for (const Case& c : cases) {
    ran.clear();
    HotKeys.HotKeysEnabled = c.enabled;
    platform::PushKeys(std::string{'\0', static_cast<char>(c.scan)});
    PollInput();
    EXPECT_EQ(ran, c.runs ? std::vector<int>{c.scan} : std::vector<int>{}) << int(c.scan);
    // Whatever the handler did, the key selects its page and queues nothing.
    EXPECT_TRUE(Keys.LocalKeyBuffer.empty()) << int(c.scan);
    EXPECT_EQ(Drop.exitInfo.get(ExitInfo::statusPage), c.scan - 0x3A) << int(c.scan);
  }
}

TEST_F(KeysTest, ExtendedKeysWithoutHandlerReachTheProgram) {
  InitHotKeys();
  platform::PushKeys(
      "\0\x2E"s
      "\0\x12"s);  // Alt-C, Alt-E
  EXPECT_EQ(ReadKeys(4), "\0\x2E\0\x12"s);
}

TEST_F(KeysTest, HotKeyRunsWithTheGuardAndWithoutStopKeys) {
  std::vector<std::string> seen;
  HotKeys.HotKeysEnabled = true;
  // The handler pushes its own key, which would start it again without end if HotKeysEnabled
  // stayed true; with the guard it reads the key back as a plain pair.
  HotKeys.HotKeyTable[0x48] = [&] {
    seen.push_back(output::Device.StopKeys.str());
    EXPECT_FALSE(HotKeys.HotKeysEnabled);
    // A hot key typed while this handler reads keys is an ordinary key.
    platform::PushKeys("\0\x48"s);
    EXPECT_EQ(ReadKeys(2), "\0\x48"s);
  };
  output::Device.StopKeys = "sS";
  platform::PushKeys("\0\x48"s);
  EXPECT_FALSE(PollInput());
  EXPECT_EQ(seen, std::vector<std::string>{""});
  EXPECT_EQ(output::Device.StopKeys, "sS");
  EXPECT_TRUE(HotKeys.HotKeysEnabled);
}

TEST_F(KeysTest, FullBufferLeavesTheKeyWhereItIs) {
  Keys.LocalKeyBuffer = util::RepeatChar('a', 250);
  platform::PushKeys("b");
  PollInput();
  EXPECT_EQ(Keys.LocalKeyBuffer.size(), 250u);
  EXPECT_TRUE(platform::KeyPressed());

  // Room is checked before the sequence is taken: 249 is under the limit of 250, so both bytes of
  // Up go in and the buffer reaches 251 rather than holding half a key.
  Keys.RemoteKeyBuffer = util::RepeatChar('a', 249);
  door_.port.Script("\x1B[A");
  PollInput();
  EXPECT_EQ(Keys.RemoteKeyBuffer.size(), 251u);
}

class InactivityTest : public KeysTest {
 protected:
  // Polls once a tick for `minutes` minutes and a few ticks more.
  void IdleFor(std::uint32_t minutes) {
    // The 5 extra ticks carry the run past the last minute mark without coming near the next one.
    for (std::uint32_t t = 0; t < minutes * kMinute + 5; ++t) {
      door_.clock.AdvanceTicks(1);
      PollInput();
    }
  }
  std::vector<std::uint16_t> calls_;
};

TEST_F(InactivityTest, HookIsCalledEveryIdleMinuteAndEndsTheCallWhenItSaysSo) {
  HotKeys.InactivityHook = [&](std::uint16_t minutes) {
    calls_.push_back(minutes);
    return minutes == 4;
  };
  PollInput();
  IdleFor(3);
  EXPECT_EQ(calls_, (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(ExitCodeOf([&] { IdleFor(1); }), 0);
  EXPECT_EQ(calls_.back(), 4);
  EXPECT_NE(door_.Log().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
  EXPECT_FALSE(door_.port.dtr);
}

TEST_F(InactivityTest, DefaultHookWarnsAtThreeMinutesAndDisconnectsAtFour) {
  HotKeys.InactivityHook = DefaultInactivityHook;
  PollInput();
  IdleFor(2);
  EXPECT_EQ(door_.port.output, "");
  IdleFor(1);
  EXPECT_EQ(door_.port.output, "You are about to be disconnected for inactivity!\x07\r\n");
  door_.port.output.clear();
  EXPECT_EQ(ExitCodeOf([&] { IdleFor(1); }), 0);
  EXPECT_EQ(door_.port.output, "* User Inactivity Timeout, Disconnecting *\x07\r\n");
  EXPECT_NE(door_.Log().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
  EXPECT_FALSE(door_.port.dtr);
}

// The hook would end the call at its first report, so getting through five minutes proves that the
// unread k holds the count down.
TEST_F(InactivityTest, KeyWaitingUnreadKeepsTheIdleCountAtZero) {
  HotKeys.InactivityHook = [&](std::uint16_t minutes) {
    calls_.push_back(minutes);
    return true;
  };
  platform::PushKeys("k");
  IdleFor(5);
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Keys.IdleTicks, 0);
  EXPECT_EQ(DoorReadKey(), 'k');
}

TEST_F(KeysTest, WaitForKeyInIgnoresEverythingOutsideTheSet) {
  door_.port.Script("y\x1B[Ax\x03N");
  // Lower-case y is outside the set too, and neither byte of the Up key counts as an answer.
  EXPECT_EQ(WaitForKeyIn("YN"), 'N');
  EXPECT_TRUE(Keys.RemoteKeyBuffer.empty());
}

TEST_F(KeysTest, FlushInputDropsEveryWaitingKey) {
  door_.port.Script("abc\x1B[A");
  platform::PushKeys("de");
  FlushInput();
  EXPECT_TRUE(Keys.LocalKeyBuffer.empty());
  EXPECT_TRUE(Keys.RemoteKeyBuffer.empty());
  EXPECT_FALSE(platform::KeyPressed());
}

TEST_F(KeysTest, DoorDelayWaitsTheNearestWholeTicks) {
  struct Case {
    std::uint16_t ms;
    std::uint32_t ticks;
  };
  // A tick is about 54.9 ms: 27 ms is 0.49 ticks and rounds to 0, 28 ms is 0.51 and rounds to 1,
  // and 1000 ms is 18.2 and becomes 18.
  for (const Case c : {Case{0, 0}, Case{27, 0}, Case{28, 1}, Case{82, 1}, Case{83, 2}, Case{1000, 18}}) {
    const std::uint64_t waitsBefore = door_.clock.IdleWaits();
    const std::uint32_t before = platform::TickCount();
    DoorDelay(c.ms);
    EXPECT_EQ(platform::TickCount() - before, c.ticks) << c.ms << " ms";
    EXPECT_EQ(door_.clock.IdleWaits() - waitsBefore, c.ticks) << c.ms << " ms";
  }
}

TEST_F(KeysTest, DoorDelayKeepsKeysForLaterReads) {
  door_.port.Script("a");
  platform::PushKeys("b");
  DoorDelay(200);
  EXPECT_EQ(ReadKeys(2), "ba");
}

TEST_F(KeysTest, DoorDelayAcrossMidnightEndsWhenTheCounterRestarts) {
  platform::LocalDateTime lateEvening;
  lateEvening.year = 1995;
  lateEvening.month = 12;
  lateEvening.day = 21;
  lateEvening.hour = 23;
  lateEvening.minute = 59;
  lateEvening.second = 59;
  lateEvening.hundredths = 50;
  door_.clock.Set(lateEvening);
  // 3000 ms would be 55 ticks, but midnight is half a second away and the tick counter starts
  // again from 0 there. The delay ends at that point instead of waiting for a count that is almost
  // a day off.
  DoorDelay(3000);
  EXPECT_EQ(platform::Now().day, 22);
  EXPECT_LT(platform::TickCount(), 5u);
}

TEST(KeysBeforeStartTest, OnlyTheLocalKeyboardCountsAndDelaysArePlainWaits) {
  DoorRun door(Call::Local);
  state::Door.DoorStarted = false;
  platform::PushKeys("q");
  EXPECT_TRUE(PollInput());
  // Before the start a poll reports the waiting key but leaves it in the console, where
  // DoorReadKey fetches it.
  EXPECT_TRUE(Keys.LocalKeyBuffer.empty());
  EXPECT_EQ(DoorReadKey(), 'q');
  const auto before = platform::Now();
  DoorDelay(250);
  const auto after = platform::Now();
  // The delay is 25 hundredths exactly, not rounded to whole ticks, and uses no idle waits.
  EXPECT_EQ((after.second - before.second) * 100 + after.hundredths - before.hundredths, 25);
  EXPECT_EQ(door.clock.IdleWaits(), 0u);
}

}  // namespace
}  // namespace tolven::input
