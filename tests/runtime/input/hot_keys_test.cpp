/*
 * Checks what the sysop's extended keys do to a running door: to the caller's security level and
 * minutes, the paging file, the status rows, the port and the log. Some tests call a handler
 * directly; others put a zero byte and a scan code on the keyboard and let PollInput find the
 * handler in HotKeys.HotKeyTable, which the fixture fills first. A handler that prompts reads its
 * answer from the same keyboard, so the answer is pushed beforehand or by a clock during the wait.
 */
#include "runtime/input/hot_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/input/keys.h"
#include "runtime/input/watch.h"
#include "tests/runtime/input/door_run.h"
#include "tests/support/screen_text.h"

namespace tolven::input {
namespace {

using namespace std::string_literals;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using test_support::Call;
using test_support::DoorRun;
using test_support::ExitCodeOf;

class HotKeysTest : public ::testing::Test {
 protected:
  HotKeysTest() {
    InitHotKeys();
    // Page 1 is chosen because the tests read the security level, the minutes and the [SN] marker
    // from its row 25; 30 minutes is the balance their numbers start from.
    Drop.exitInfo.set(ExitInfo::statusPage, std::uint8_t{1});
    Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{30});
    DoorRunWatch();
  }
  // The sysop presses an extended key; the poll serves it.
  static void Press(std::uint8_t scanCode) {
    // Built from a character list because a plain C string would end at the leading zero byte and
    // lose the scan code.
    platform::PushKeys(std::string{'\0', static_cast<char>(scanCode)});
    PollInput();
  }
  static std::uint16_t Security() { return Drop.exitInfo.User().get(UserRecord::security); }
  static std::uint16_t TimeLeft() { return Drop.exitInfo.get(ExitInfo::timeLeft); }

  DoorRun door_;
};

// Walks the whole table, so a handler too many fails as surely as a missing one.
TEST_F(HotKeysTest, TableHoldsTheSysopKeysAndNothingElse) {
  const std::string withHandler =
      "\x10\x18\x1F\x22\x23\x24\x26\x31\x48\x50"
      "\x68\x69\x6A\x6B\x6C\x6D\x6E\x6F\x70\x71";
  for (std::size_t scan = 0; scan < HotKeys.HotKeyTable.size(); ++scan)
    EXPECT_EQ(static_cast<bool>(HotKeys.HotKeyTable[scan]),
              withHandler.find(static_cast<char>(scan)) != std::string::npos)
        << scan;
  EXPECT_TRUE(HotKeys.HotKeysEnabled);
}

// The first digit replaces the 100 on show; later ones multiply by ten and add. For 65536 the
// entry stands at 6553 when the last 6 would pass the limit, so Enter stores 6553. In the
// extended-key case the scan codes 0x30 and 0x39 equal the characters 0 and 9; taken as digits
// they would give 92 instead of 2.
TEST_F(HotKeysTest, ChangeSecurityTakesTypedDigits) {
  door_.bbs.WriteLimits({{.level = 10, .dailyMinutes = 30}, {.level = 50, .dailyMinutes = 90}});
  struct Case {
    std::string keys;
    std::uint16_t security;
  };
  // clang-format off
  const Case cases[] = {
      {"50\r", 50},              // typing replaces the shown level
      {"\b\r", 10},              // backspace divides by ten
      {"\x1B", 100},             // ESC changes nothing
      {"7x\b5\r", 5},            // other keys are ignored
      {"65535\r", 65535},
      {"65536\r", 6553},         // a digit that would pass 65535 is ignored
      {"\r", 100},
      {"\0\x30"s "\0\x39"s "2\r", 2},  // extended keys are no digits
  };
  // clang-format on
  for (const Case& c : cases) {
    Drop.exitInfo.User().set(UserRecord::security, std::uint16_t{100});
    platform::PushKeys(c.keys);
    ChangeSecurity();
    EXPECT_EQ(Security(), c.security) << c.keys;
    EXPECT_FALSE(platform::KeyPressed()) << c.keys;
  }
}

TEST_F(HotKeysTest, AltSAppliesTheLimitsOfTheNewLevel) {
  door_.bbs.WriteLimits({{.level = 10, .dailyMinutes = 30}, {.level = 50, .dailyMinutes = 90}});
  // Level 50 allows 90 minutes a day and 20 are used, so 70 remain after the change.
  Drop.exitInfo.User().set(UserRecord::minutesToday, std::int16_t{20});
  // The literal is split because \x1F followed by 50 would be read as one long hex escape; the s
  // suffix keeps the leading zero.
  platform::PushKeys(
      "\0\x1F"
      "50\r"s);
  PollInput();
  EXPECT_EQ(Security(), 50);
  EXPECT_EQ(TimeLeft(), 70);
  EXPECT_EQ(test_support::RowText(25).substr(0, 17), "Security: 50    T");
}

// A clock that shows the status rows each time the program waits for a key, then types
// the next of its keys.
class SysopAtTheKeyboard : public platform::FakeClock {
 public:
  explicit SysopAtTheKeyboard(std::string keys) : keys_(std::move(keys)) {}
  // The rows are recorded before the next key goes in, so entry n, counted from 0, shows the
  // screen after n keys. The key string must end with one that closes the prompt, or the wait
  // never finishes.
  void IdleWait() override {
    FakeClock::IdleWait();
    rows.push_back(test_support::RowTrimmed(24) + "|" + test_support::RowTrimmed(25));
    if (next_ < keys_.size()) platform::PushKeys(keys_.substr(next_++, 1));
  }
  std::vector<std::string> rows;

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

TEST_F(HotKeysTest, PromptsAreWrittenOnTheStatusRows) {
  SysopAtTheKeyboard sysop("4\x1B");
  platform::SetClock(&sysop);
  ChangeSecurity();
  ASSERT_EQ(sysop.rows.size(), 2u);
  EXPECT_EQ(sysop.rows[0], "Enter new security: 100_|");
  EXPECT_EQ(sysop.rows[1], "Enter new security: 4_|");
  EXPECT_EQ(test_support::RowAttributes(24, 1, 1), "70");
  // Page 1 is back on row 24 once the prompt has closed.
  EXPECT_EQ(test_support::RowText(24).substr(0, 10), "John Smith");

  SysopAtTheKeyboard pager("\x1B");
  platform::SetClock(&pager);
  PagingOptions();
  ASSERT_EQ(pager.rows.size(), 1u);
  EXPECT_EQ(pager.rows[0], "Paging options: Paging Hours/Off/oN. (H/O/N)|");
}

TEST_F(HotKeysTest, PagingOptionsStoreThePagingState) {
  struct Case {
    std::string keys, stored;
  };
  // The Up arrow's scan code is the letter H: it is no answer.
  const Case cases[] = {{"n", "3"},
                        {"H", "1"},
                        {"xo", "2"},
                        {"\0\x48"s
                         "N",
                         "3"}};
  for (const Case& c : cases) {
    // No answer stores a 9, so the digit found afterwards must come from this call.
    door_.bbs.WriteText("PAGESTAT.RA", "9\r\n");
    platform::PushKeys(c.keys);
    PagingOptions();
    EXPECT_EQ(door_.bbs.ReadFile("PAGESTAT.RA").substr(0, 1), c.stored) << c.keys;
  }
  // ESC leaves the file byte for byte as it was, and row 24 shows the stored 2 as paging off.
  door_.bbs.WriteText("PAGESTAT.RA", "2\r\n");
  platform::PushKeys("\x1B");
  PagingOptions();
  EXPECT_EQ(door_.bbs.ReadFile("PAGESTAT.RA"), "2\r\n");
  EXPECT_NE(test_support::RowText(24).find("[PAGE OFF]"), std::string::npos);
}

TEST_F(HotKeysTest, UpAndDownMoveMinutesAndShowThemOnPageOne) {
  Press(0x48);
  EXPECT_EQ(TimeLeft(), 31);
  EXPECT_EQ(test_support::RowText(25).substr(22, 8), "31 mins ");
  Press(0x50);
  Press(0x50);
  EXPECT_EQ(TimeLeft(), 29);
  EXPECT_EQ(test_support::RowText(25).substr(22, 8), "29 mins ");
  EXPECT_TRUE(Keys.LocalKeyBuffer.empty());
}

// 500 ticks are about 27 seconds, less than a minute, so the step from 30 to 29 is TakeMinute's
// alone; it also discards the ticks gathered so far. Taking the last minute ends the program with
// code 0.
TEST_F(HotKeysTest, TakeMinuteDropsThePartialMinuteAndEndsAtTheLast) {
  door_.clock.AdvanceTicks(500);
  DoorRunWatch();
  TakeMinute();
  EXPECT_EQ(TimeLeft(), 29);
  EXPECT_EQ(Watch.MinuteTicks, 0);
  Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{1});
  EXPECT_EQ(ExitCodeOf(TakeMinute), 0);
}

TEST_F(HotKeysTest, LockOutUsesUpTheTimeAndDisconnects) {
  Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{12});
  Drop.exitInfo.User().set(UserRecord::minutesToday, std::int16_t{20});
  door_.port.ClearCalls();
  EXPECT_EQ(ExitCodeOf([] { Press(0x26); }), 0);
  EXPECT_EQ(Security(), 0);
  EXPECT_EQ(TimeLeft(), 0);
  // The 12 minutes that were left are booked as used: 20 + 12 = 32.
  EXPECT_EQ(Drop.exitInfo.User().get(UserRecord::minutesToday), 32);
  EXPECT_EQ(door_.port.Count(test_support::FakePort::Call::PurgeOutput), 1);
  EXPECT_FALSE(door_.port.dtr);
  EXPECT_NE(door_.Log().find("User disconnected after lockout message."), std::string::npos);
  // Without a LockOut screen the caller reads the language text, on a cleared screen in light
  // grey that is sent even though the runtime held light grey already.
  const std::string& out = door_.port.output;
  const std::string beforeText = out.substr(0, out.find("Sorry, but"));
  const std::string clearScreen = ":\b \b\x1B[0;36m\x1B[2J\x1B[H";
  ASSERT_TRUE(beforeText.ends_with(clearScreen)) << out;
  EXPECT_TRUE(beforeText.substr(0, beforeText.size() - clearScreen.size()).ends_with("\x1B[0m")) << out;
  EXPECT_NE(out.find("Sorry, but your access to this system has been suspended by the sysop.\r\n"), std::string::npos)
      << out;
}

TEST_F(HotKeysTest, LockOutShowsTheLockOutScreenWhenThereIsOne) {
  door_.bbs.WriteText("LOCKOUT.ANS", "Go away.\r\n");
  EXPECT_EQ(ExitCodeOf(LockOutCaller), 0);
  EXPECT_NE(door_.port.output.find("Go away.\r\n"), std::string::npos);
  EXPECT_EQ(door_.port.output.find("Sorry, but"), std::string::npos);
}

TEST_F(HotKeysTest, RandomCharactersAreNeverCodesOfTheOutputPath) {
  state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, true);
  for (int round = 0; round < 20; ++round) {
    door_.port.output.clear();
    door_.clock.AdvanceTicks(1);
    SendRandomCharacters();
    const std::string& sent = door_.port.output;
    // The exact length shows that no character was swallowed or expanded on its way to the port.
    EXPECT_EQ(sent.size(), 51u);
    EXPECT_EQ(sent.find_first_of(std::string("\x01\x06\x0B\x0C\x11\x13\x16\x17\x18\x19\x1A`", 12)), std::string::npos);
    EXPECT_EQ(sent.find('\xFF'), std::string::npos);
  }
}

TEST_F(HotKeysTest, ToggleSysopNextRedrawsPageOne) {
  ToggleSysopNext();
  EXPECT_TRUE(Drop.exitInfo.get(ExitInfo::sysopNext));
  EXPECT_EQ(test_support::RowText(25).substr(38, 4), "[SN]");
  ToggleSysopNext();
  EXPECT_FALSE(Drop.exitInfo.get(ExitInfo::sysopNext));
  EXPECT_EQ(test_support::RowText(25).substr(38, 4), "    ");
}

TEST_F(HotKeysTest, HangUpLowersDtrOnARemoteCallAndTheWatchEndsIt) {
  // -1 means that HangUp came back without ending the program; the next poll notices the lost
  // carrier and ends it with code 0.
  EXPECT_EQ(ExitCodeOf(HangUp), -1);
  EXPECT_FALSE(door_.port.dtr);
  EXPECT_TRUE(door_.port.output.empty());
  EXPECT_EQ(ExitCodeOf([] { PollInput(); }), 0);
  EXPECT_NE(door_.Log().find("Carrier lost."), std::string::npos);
}

// With no line to drop, both handlers end the program themselves instead of leaving it to a later
// poll.
TEST(HotKeysLocalTest, HangUpAndQuitEndALocalCallAtOnce) {
  DoorRun door(Call::Local);
  EXPECT_EQ(ExitCodeOf(HangUp), 0);
  EXPECT_EQ(ExitCodeOf(QuitToBbs), 0);
}

TEST_F(HotKeysTest, FunctionKeyWithHashShowsThatTextFile) {
  door_.bbs.WriteText("HELLO.ANS", "Hello from the sysop\r\n");
  // The blanks around the entry must be trimmed before HELLO.ANS can be found.
  state::Config.bbsConfig.set(state::FunctionKey(3), " #HELLO ");
  Press(0x6A);  // Alt-F3
  EXPECT_NE(door_.port.output.find("Hello from the sysop\r\n"), std::string::npos) << door_.port.output;
  EXPECT_FALSE(bbsfiles::Display.DisplayActive);
}

// An empty entry and one that starts with a question mark both send nothing, yet their keys are
// used up and not queued for the program.
TEST_F(HotKeysTest, FunctionKeyWithoutCommandDoesNothing) {
  state::Config.bbsConfig.set(state::FunctionKey(2), "  ?NOTHING");
  Press(0x68);  // Alt-F1: empty
  Press(0x69);  // Alt-F2: "?"
  EXPECT_TRUE(door_.port.output.empty());
  EXPECT_TRUE(Keys.LocalKeyBuffer.empty());
}

}  // namespace
}  // namespace tolven::input
