// The ",xterm" link: what it adds to the door's bytes so that an xterm-class terminal shows a
// BBS terminal's picture, and that it adds nothing else.
#include "platform/ports/port_xterm.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::platform::port {
namespace {

// Returns what the terminal would receive: the given bytes plus the added ones. The cursor belongs
// to the caller, so its column and colours carry over to the next call.
std::string Through(XtermCursor& cursor, std::string_view bytes) {
  std::string out;
  cursor.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              [&](const std::uint8_t* b, std::size_t n) { out.append(reinterpret_cast<const char*>(b), n); });
  return out;
}

// The bytes whole, and one at a time: both give the same.
std::string Through(std::string_view bytes) {
  // Each way needs its own cursor, because feeding the bytes changes the column and colours it
  // remembers.
  XtermCursor whole, single;
  const std::string out = Through(whole, bytes);
  std::string bytewise;
  for (const char c : bytes) bytewise += Through(single, std::string_view(&c, 1));
  EXPECT_EQ(bytewise, out) << "one byte at a time";
  return out;
}

// One cell short of a full line: after a carriage return and these, the cursor stands in column 80
// and the next character fills the line.
const std::string k79(79, 'a');

// An xterm holds the cursor at the last column until the next character, while a BBS terminal
// wraps at once, so CR LF is added as soon as column 80 is filled. It is added even if the door
// sends its own line end next, which then gives an empty line on both. Likewise ESC[2J leaves an
// xterm's cursor where it was, so a home is added.
TEST(XtermCursorTest, AddsALineEndAfterColumn80AndAHomeAfterAClear) {
  // Most inputs begin with a carriage return or a position, because the column is unknown at
  // first. Two traces: "\r\t" leads to column 9, so 72 more characters fill columns 9 to 80. In
  // the "back" case the cursor goes from column 80 to 78, "xyz" fills 78 to 80 and brings the line
  // end, and the move by 99 then stops at column 1.
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"a full line wraps", "\r" + k79 + "b" + "c", "\r" + k79 + "b\r\n" + "c"},
      {"a full line and the door's own line end", "\r" + k79 + "b\r\n", "\r" + k79 + "b\r\n\r\n"},
      {"code page 437 bytes are one cell each", "\r" + std::string(80, '\xDB'),
       "\r" + std::string(80, '\xDB') + "\r\n"},
      {"a clear homes and keeps scrolling to 25 lines", "x\x1b[2Jy", "x\x1b[2J\x1b[1;25r\x1b[Hy"},
      {"other erasures do not", "\r\x1b[J\x1b[1J\x1b[K", "\r\x1b[J\x1b[1J\x1b[K"},
      {"a form feed clears", "\x0c" + k79 + "b", "\x0c\x1b[2J\x1b[1;25r\x1b[H" + k79 + "b\r\n"},
      {"a position in column 80", "\x1b[5;80Hx", "\x1b[5;80Hx\r\n"},
      {"a position in column 1", "\x1b[5Hx", "\x1b[5Hx"},
      {"home", "\x1b[H" + k79 + "b", "\x1b[H" + k79 + "b\r\n"},
      {"forward", "\r\x1b[75Cabcde", "\r\x1b[75Cabcde\r\n"},
      {"back, and back past column 1", "\r" + k79 + "\x1b[2D" + "xyz" + "\x1b[99Dq",
       "\r" + k79 + "\x1b[2Dxyz\r\n\x1b[99Dq"},
      {"backspace", "\r" + k79 + "\b" + "xy", "\r" + k79 + "\bxy\r\n"},
      {"backspace in column 1", "\r\b" + k79 + "b", "\r\b" + k79 + "b\r\n"},
      {"a tab to the next stop", "\r\t" + std::string(72, 'a'), "\r\t" + std::string(72, 'a') + "\r\n"},
      {"a line feed keeps the column", "\r" + std::string(40, 'a') + "\n" + std::string(40, 'b'),
       "\r" + std::string(40, 'a') + "\n" + std::string(40, 'b') + "\r\n"},
      {"inserting a line returns to column 1", "\r" + std::string(40, 'a') + "\x1b[L" + k79 + "b",
       "\r" + std::string(40, 'a') + "\x1b[L" + k79 + "b\r\n"},
      {"colours, private modes and a split sequence move nothing", "\r\x1b[1;33;44m\x1b[?25l" + k79 + "\x1b[0mb",
       "\r\x1b[1;33;44m\x1b[?25l" + k79 + "\x1b[0m\x1b[37;40mb\r\n"},
      {"save and restore", "\r\x1b[70C\x1b[s\r\x1b[u" + std::string(10, 'a'),
       "\r\x1b[70C\x1b[s\r\x1b[u" + std::string(10, 'a') + "\r\n"},
      {"save and restore, DEC form",
       "\r\x1b[70C\x1b"
       "7\r\x1b"
       "8" +
           std::string(10, 'a'),
       "\r\x1b[70C\x1b"
       "7\r\x1b"
       "8" +
           std::string(10, 'a') + "\r\n"},
      {"an unknown column adds nothing", std::string(100, 'a'), std::string(100, 'a')},
      {"controls a terminal ignores take no cell", "\r\x16\x01\x03" + k79 + "b", "\r\x16\x01\x03" + k79 + "b\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Through(c.in), c.out) << c.name;
  }
}

// A terminal whose own colours are dark on light shows the door's colours only when the
// foreground and background are always given: a reset, or a sequence that leaves one of them
// at the terminal's default, is followed by the missing one.
TEST(XtermCursorTest, ColoursLeftAtTheTerminalsDefaultAreGivenExplicitly) {
  // Each case starts with a new cursor. ESC[0;36m names only a foreground, so ESC[40m is added.
  // The added background then counts as given, which is why the ESC[1m after it brings nothing
  // more.
  const struct {
    const char* name;
    std::string in, out;
  } cases[] = {
      {"a reset", "\x1b[0m", "\x1b[0m\x1b[37;40m"},
      {"an empty reset", "\x1b[m", "\x1b[m\x1b[37;40m"},
      {"a reset and a foreground", "\x1b[0;36m", "\x1b[0;36m\x1b[40m"},
      {"a reset and a background", "\x1b[0;44m", "\x1b[0;44m\x1b[37m"},
      {"a reset and both", "\x1b[0;1;33;44m", "\x1b[0;1;33;44m"},
      {"a change of intensity keeps explicit colours", "\x1b[0;36m\x1b[1m", "\x1b[0;36m\x1b[40m\x1b[1m"},
      {"default foreground asked for", "\x1b[0;31;40m\x1b[39m", "\x1b[0;31;40m\x1b[39m\x1b[37m"},
      {"default background asked for", "\x1b[0;31;40m\x1b[49m", "\x1b[0;31;40m\x1b[49m\x1b[40m"},
      {"other sequences with the same numbers set no colour", "\x1b[0;31;44m\x1b[5;1H\x1b[0K",
       "\x1b[0;31;44m\x1b[5;1H\x1b[0K"},
  };
  for (const auto& c : cases) EXPECT_EQ(Through(c.in), c.out) << c.name;
}

// The state is a single sequence that begins with a reset, so it gives the same result whatever
// the terminal showed before. A new cursor already names both colours, 37 and 40. The last step
// shows that the door's own reset drops intensity and blinking from it.
TEST(XtermCursorTest, TheColourStateSetsEverythingTheDoorSet) {
  XtermCursor cursor;
  EXPECT_EQ(cursor.ColourState(), "\x1b[0;37;40m");
  Through(cursor, "\x1b[0;1;5;33;44m");
  EXPECT_EQ(cursor.ColourState(), "\x1b[0;1;5;33;44m");
  Through(cursor, "\x1b[0;36m\x1b[40m");
  EXPECT_EQ(cursor.ColourState(), "\x1b[0;36;40m");
}

// A wider terminal would really move beyond column 80. A carriage return and 79 steps forward put
// the cursor into column 80, where 'x' then fills the line. In the second case 70 and 20 steps
// from column 1 would end in column 91; in the third, the tab stop after column 76 is column 81.
TEST(XtermCursorTest, MovesPastColumn80AreBroughtBackForWiderTerminals) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"\x1b[3;95Hx", "\x1b[3;95H\r\x1b[79Cx\r\n"},
      {"\r\x1b[70C\x1b[20Cx", "\r\x1b[70C\x1b[20C\r\x1b[79Cx\r\n"},
      {"\r" + std::string(75, 'a') + "\tx", "\r" + std::string(75, 'a') + "\t\r\x1b[79Cx\r\n"},
      {"\x1b[99Gx", "\x1b[99G\r\x1b[79Cx\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Through(c.in), c.out);
}

TEST(XtermCursorTest, ForgettingTheColumnStopsAddingUntilItIsKnownAgain) {
  XtermCursor cursor;
  EXPECT_EQ(Through(cursor, "\r" + std::string(70, 'a')), "\r" + std::string(70, 'a'));
  cursor.Forget();
  // Counted on from column 71, these 20 characters would pass column 80, yet no line end is added.
  // The carriage return in the next call makes the column known again.
  EXPECT_EQ(Through(cursor, std::string(20, 'b')), std::string(20, 'b'));
  EXPECT_EQ(Through(cursor, "\r" + k79 + "c"), "\r" + k79 + "c\r\n");
}

// The whole link on a socket pair, behind the UTF-8 layer: cells are counted in code page 437.
class XtermLinkTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    doorFd_ = test_support::OpenSocketPairLink(0, GetParam(), caller_);
    ASSERT_GE(doorFd_, 0);
  }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }
  std::string Received() {
    serial::DrainOutput();
    return test_support::ReadAvailable(caller_.Get());
  }

  int doorFd_ = -1;
  Descriptor caller_;
};

TEST_P(XtermLinkTest, CountsCodePage437CellsAndHandsTheSuffixesOn) {
  // These are 80 cells but 240 bytes once they are UTF-8. Counting after the translation would put
  // the line end in the wrong place.
  serial::SendString("\x1b[2J" + std::string(79, '\xC4') + "\xBF");
  std::string line;
  for (int i = 0; i < 79; ++i) line += "\u2500";
  // The colour state goes out ahead of the link's first output, so that the terminal starts with
  // the door's colours and not its own.
  EXPECT_EQ(Received(), "\x1b[0;37;40m\x1b[2J\x1b[1;25r\x1b[H" + line + "\u2510\r\n");
  EXPECT_TRUE(serial::CallerOnXterm());
  // The suffixes are handed on in this order, whichever order the link was opened with.
  EXPECT_EQ(serial::InheritedLinkEnv(), "DOOR_COM1=fd:" + std::to_string(doorFd_) + ",utf8,xterm");
  serial::SendString("\x1b[1;33;44m");
  EXPECT_EQ(Received(), "\x1b[1;33;44m");
  // Released for an external program, the terminal gets its whole height back, the cursor
  // staying where it was, and its attributes reset; opened again, the link sets the door's
  // colours again and adds nothing until it knows the column.
  serial::ClosePort();
  // Resetting the scrolling region with ESC[r moves the cursor home, so the position is saved
  // before it with ESC 7 and restored after it with ESC 8.
  EXPECT_EQ(Received(),
            "\x1b"
            "7\x1b[r\x1b"
            "8\x1b[0m");
  serial::OpenPort();
  serial::SendString(std::string(90, 'a'));
  // The colours set before the close are remembered, but the column is not: 90 characters pass
  // without a line end.
  EXPECT_EQ(Received(), "\x1b[0;1;33;44m" + std::string(90, 'a'));
}

// The cells must be counted before the translation to UTF-8 in both cases, so the order of the
// suffixes may not decide the order of the layers.
INSTANTIATE_TEST_SUITE_P(EitherOrder, XtermLinkTest, ::testing::Values(",utf8,xterm", ",xterm,utf8"));

TEST(XtermLinkSettingTest, WithoutTheSuffixTheBytesStayAsTheyAre) {
  util::ResetModuleStates();
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor peer(pair[1]);
  ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  serial::SetPortNumber(0);
  serial::OpenPort();
  EXPECT_FALSE(serial::CallerOnXterm());
  // With the suffix, the clear, the full line and the form feed would each be changed or added to.
  const std::string bytes = "\x1b[2J" + std::string(80, 'a') + "\x0c";
  serial::SendString(bytes);
  serial::DrainOutput();
  char buffer[256];
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(::read(peer.Get(), buffer, sizeof buffer))), bytes);
  util::ResetModuleStates();
  ::unsetenv("DOOR_COM1");
}

}  // namespace
}  // namespace tolven::platform::port
