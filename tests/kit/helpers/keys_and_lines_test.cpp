// The kit's key waits and line input, in a started door with a caller on the fake port and
// the sysop on the local keyboard.
#include <gtest/gtest.h>

#include <string>

#include "kit/keys.h"
#include "kit/line_input.h"
#include "platform/console/console.h"
#include "runtime/doorrun/reset.h"
#include "tests/runtime/input/door_run.h"

namespace tolven::kit {
namespace {

using namespace std::chrono_literals;
using test_support::DoorRun;

class KitKeysTest : public ::testing::Test {
 protected:
  DoorRun door_{test_support::Call::Remote, nullptr, ResetRuntimeState};
};

TEST_F(KitKeysTest, WaitForKeyTakesEitherCaseAndAnswersAsTheChoicesSpellIt) {
  struct Case {
    const char* typed;
    const char* choices;
    KeyCode answer;
  };
  for (const Case c :
       {Case{"xY", "yn", 'y'}, Case{"zn", "YN", 'N'}, Case{"\r", "\rQ", '\r'}, Case{"7q3", "123", '3'}}) {
    SCOPED_TRACE(c.typed);
    door_.port.Script(c.typed);
    EXPECT_EQ(WaitForKey(c.choices), c.answer);
  }
}

TEST_F(KitKeysTest, WaitsEndAtTheirTimeOutAndKeysLaterAreLeftWaiting) {
  const std::uint32_t before = platform::TickCount();
  EXPECT_EQ(WaitForKey("yn", 2s), kNoKey);
  const std::uint32_t waited = platform::TickCount() - before;
  // Two seconds are 36 or 37 ticks of the PC timer.
  EXPECT_GE(waited, 36u);
  EXPECT_LE(waited, 38u);
  EXPECT_EQ(ReadKey(500ms), kNoKey);
  // A key that is not a choice is taken and dropped; the time-out still ends the wait.
  door_.port.Script("x");
  EXPECT_EQ(WaitForKey("yn", 1s), kNoKey);
  door_.port.Script("n");
  EXPECT_EQ(ReadKey(0ms), 'n');
}

TEST_F(KitKeysTest, ExtendedKeysHaveNames) {
  // The caller's cursor key and the sysop's function key arrive as PC keys.
  door_.port.Script("\x1B[A");
  EXPECT_EQ(WaitForKey("q", kForever, {key::Up, key::Down}), key::Up);
  platform::PushKeys(std::string("\0\x49", 2));
  EXPECT_EQ(ReadKey(1s), key::PageUp);
  struct Case {
    KeyCode key;
    const char* name;
  };
  for (const Case c :
       {Case{key::Up, "Up"}, Case{key::PageDown, "PageDown"}, Case{key::F(1), "F1"}, Case{key::F(10), "F10"},
        Case{key::Alt('c'), "Alt-C"}, Case{key::Alt('Q'), "Alt-Q"}, Case{key::Alt('M'), "Alt-M"},
        Case{key::Enter, "Enter"}, Case{2, "Ctrl-B"}, Case{'a', "a"}, Case{kNoKey, ""}}) {
    EXPECT_EQ(KeyName(c.key), c.name) << c.key;
  }
  EXPECT_EQ(key::Alt('C'), 0x100 + 0x2E);
  EXPECT_EQ(key::Alt('1'), kNoKey);
}

TEST_F(KitKeysTest, InputLineKeepsToItsLimitItsCharactersAndItsMask) {
  struct Case {
    const char* what;
    LineRules rules;
    const char* typed;
    const char* line;
    const char* echo;
  };
  const Case cases[] = {
      {"the limit", {.maxLength = 4}, "abcdef\r", "abcd", "abcd\r\n"},
      {"allowed characters", {.allowed = "0123456789"}, "1a2-3\r", "123", "123\r\n"},
      {"a mask", {.mask = '*'}, "pw`d\r", "pw`d", "****\r\n"},
      {"backspace and a backtick", {}, "a`\bb`\r", "ab`", "a``\b \bb``\r\n"},
      {"backspace on nothing",
       {.maxLength = 2},
       "\b\x7F"
       "xyz\b\r",
       "x",
       "xy\b \b\r\n"},
      {"control keys",
       {},
       "a\x01\x02"
       "b\r",
       "ab",
       "ab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    door_.port.Script(c.typed);
    door_.port.output.clear();
    EXPECT_EQ(std::string(InputLine(c.rules)), c.line);
    // The caller's screen: the inline codes' backtick doubling undone.
    std::string expected;
    for (const char* p = c.echo; *p != 0; ++p) {
      expected += *p;
      if (*p == '`' && p[1] == '`') ++p;
    }
    EXPECT_EQ(door_.port.output, expected);
  }
}

}  // namespace
}  // namespace tolven::kit
