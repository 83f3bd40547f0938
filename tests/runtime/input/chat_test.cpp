#include "runtime/input/chat.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "runtime/input/hot_key_state.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/watch.h"
#include "tests/runtime/input/door_run.h"

namespace tolven::input {
namespace {

using state::Drop;
using state::ExitInfo;
using test_support::DoorRun;
using namespace std::string_literals;

// A caller whose typing is answered by the sysop once the caller's last key is on the screen.
class Conversation : public test_support::FakePort {
 public:
  void Transmit(std::uint8_t ch) override {
    FakePort::Transmit(ch);
    if (!answered && !callerEnds.empty() && output.ends_with(callerEnds)) {
      answered = true;
      platform::PushKeys(sysopTypes);
    }
  }
  std::string callerEnds, sysopTypes;
  bool answered = false;
};

// `n` times `ch`, then `tail`.
std::string Repeated(std::size_t n, char ch, std::string_view tail) {
  std::string text(n, ch);
  text.append(tail);
  return text;
}

class ChatTest : public ::testing::Test {
 protected:
  ChatTest() { InitHotKeys(); }
  Conversation caller_;
  DoorRun door_{test_support::Call::Remote, &caller_};
};

TEST_F(ChatTest, BothSidesTypeInTheirColoursUntilTheSysopPressesEscape) {
  Drop.exitInfo.set(ExitInfo::wantsChat, true);
  // The caller's Escape does not end the chat; the sysop's does.
  caller_.Script("yq\x1B");
  caller_.callerEnds = "yq";
  caller_.sysopTypes = "Hi`\x1B";
  Chat();
  const std::string& out = caller_.output;
  const std::size_t callerText = out.find("\x1B[1;36my");
  const std::size_t sysopText = out.find("\x1B[33mHi`");
  ASSERT_NE(callerText, std::string::npos) << out;
  ASSERT_NE(sysopText, std::string::npos) << out;
  EXPECT_LT(out.find("The sysop is here to chat with you."), callerText);
  EXPECT_LT(callerText, sysopText);
  EXPECT_NE(out.find("The chat has ended.", sysopText), std::string::npos) << out;
  EXPECT_FALSE(Drop.exitInfo.get(ExitInfo::wantsChat));
  EXPECT_FALSE(Watch.TimeFrozen);
  EXPECT_FALSE(ChatNow.Chatting);
}

TEST_F(ChatTest, LinesWrapByTheWord) {
  struct Case {
    std::string typed;
    std::string shown;
  };
  const Case cases[] = {
      // The word being typed at the edge moves to the next line.
      {Repeated(76, 'a', " hello!"), Repeated(76, 'a', " he\b \b\b \b\r\nhello!")},
      // A space at the edge starts the next line.
      {Repeated(79, 'b', " c"), Repeated(79, 'b', "\r\nc")},
      // A word as long as the line is cut.
      {Repeated(82, 'd', ""), Repeated(79, 'd', "\r\nddd")},
      // Enter ends a line, backspace takes a character back.
      {"ab\bc\rd", "ab\b \bc\r\nd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 10));
    caller_.output.clear();
    caller_.answered = false;
    caller_.Script(c.typed);
    caller_.callerEnds = std::string_view(c.shown).substr(c.shown.size() - 5);
    caller_.sysopTypes = std::string(1, '\x1B');
    Chat();
    std::string expected = c.shown;
    expected.append("\r\n");
    EXPECT_NE(caller_.output.find(expected), std::string::npos) << caller_.output;
  }
}

TEST_F(ChatTest, AnAttachedConsolesChatKeyStartsIt) {
  platform::PushKeys("\x1B");
  platform::RequestSysopChat();
  PollInput();
  EXPECT_NE(caller_.output.find("The chat has ended."), std::string::npos) << caller_.output;
  EXPECT_FALSE(platform::TakeSysopChatRequest());
  // While a hot key runs (the sysop's other keys are held off), the request is kept.
  caller_.output.clear();
  HotKeys.HotKeysEnabled = false;
  platform::RequestSysopChat();
  PollInput();
  EXPECT_EQ(caller_.output.find("The sysop is here"), std::string::npos) << caller_.output;
  HotKeys.HotKeysEnabled = true;
  platform::PushKeys("\x1B");
  PollInput();
  EXPECT_NE(caller_.output.find("The chat has ended."), std::string::npos) << caller_.output;
}

}  // namespace
}  // namespace tolven::input
