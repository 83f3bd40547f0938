// The ",utf8" translation on a socket pair: code page 437 out as UTF-8, UTF-8 in as code
// page 437.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/console/wait_sources.h"
#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "util/module_state.h"

namespace tolven::serial {
namespace {

using platform::port::Descriptor;

class Utf8LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    doorFd_ = test_support::OpenSocketPairLink(0, ",utf8", caller_);
    ASSERT_GE(doorFd_, 0);
  }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }

  // Waits up to a second for the first bytes, then reads on only while more are ready. An empty
  // result therefore costs the full second. Draining first puts the door's whole output on the
  // socket before the reading starts.
  std::string Received() {
    DrainOutput();
    std::string got;
    pollfd p{caller_.Get(), POLLIN, 0};
    while (::poll(&p, 1, got.empty() ? 1000 : 0) > 0) {
      char buffer[256];
      const ssize_t n = ::read(caller_.Get(), buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Types `bytes` and reads `count` keys.
  std::string Type(std::string_view bytes, std::size_t count) {
    EXPECT_EQ(::write(caller_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return test_support::ReadKeys(count);
  }

  int doorFd_ = -1;
  Descriptor caller_;
};

TEST_F(Utf8LinkTest, BoxCharactersLeaveAsUnicode) {
  // The literal is split because a hex escape takes in every hex digit after it: "\xB3A" would be
  // one escape. The colour sequence must pass through untouched.
  SendString(
      "\xDA\xC4\xBF\r\n\xB3"
      "A\x1B[0m\xB3");
  EXPECT_EQ(Received(), "\u250C\u2500\u2510\r\n\u2502A\x1B[0m\u2502");
}

TEST_F(Utf8LinkTest, TypedCharactersArriveInCodePage437) {
  EXPECT_EQ(Type("\u00E9", 1), "\x82");
  // Seven bytes make four keys: one for 'a', three for the line, two for the u with umlaut and one
  // for the carriage return.
  EXPECT_EQ(Type("a\u2502\u00FC\r", 4), "a\xB3\x81\r");
  // No code page 437 form (Euro sign, an emoji) or a stray continuation byte: "?".
  EXPECT_EQ(Type("\u20AC\U0001F600\x80"
                 "b",
                 4),
            "??"
            "?b");
  // Nothing is left over, so the four bytes of the emoji gave one "?" and not several.
  EXPECT_FALSE(CharReady());
}

TEST_F(Utf8LinkTest, AHalfArrivedCharacterIsNotReadyYet) {
  // 0xC3 is the first of two bytes. It must not count as a key, however often the link is polled,
  // until 0xA9 completes the character that code page 437 has at 0x82.
  ASSERT_EQ(::write(caller_.Get(), "\xC3", 1), 1);
  for (int i = 0; i < 3; ++i) {
    platform::WaitOnSources(10000);
    EXPECT_FALSE(CharReady());
  }
  EXPECT_EQ(Type("\xA9", 1), "\x82");
  EXPECT_EQ(InheritedLinkEnv(), "DOOR_COM1=fd:" + std::to_string(doorFd_) + ",utf8");
}

}  // namespace
}  // namespace tolven::serial
