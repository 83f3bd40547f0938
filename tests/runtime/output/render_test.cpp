/*
 * Checks what written bytes do to the local screen and what the caller receives for them. The
 * AVATAR tests go through Write on a door in that emulation, so one call both carries a command
 * out locally and puts bytes on the fake port. The ANSI tests hand text straight to
 * RenderLocalText and look only at local state. The tables of cases give each case a door of its
 * own, because unfinished sequences, colours and modes stay in shared state between calls; some
 * tests set or read that state directly.
 */
#include "runtime/output/render.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using namespace std::string_literals;
using test_support::OutputDoor;
using test_support::PaintScreen;
using test_support::RowAttributes;
using test_support::ScreenPicture;
using Kind = test_support::Emulation;

// The characters differ within each row, so a picture shows which cell moved where. The fifth row
// stays blank, and the cases that print at (1, 5) use it.
constexpr std::string_view kPainted = "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n";

// Bytes written through the device on a painted screen with the cursor at (x, y): the local
// picture of the top five rows, what the caller received and where the cursor ends.
struct AvatarCase {
  const char* what;
  int x, y;
  // Inputs holding a zero byte need the s suffix on their literal; built from a plain literal, the
  // string would end before the zero.
  std::string in;
  // Each row ends in a line feed and has its trailing blanks dropped, so a cleared row is just the
  // line feed.
  std::string picture;
  // Usually the same bytes as the input. Patterns differ: they arrive expanded, AB three times as
  // ABABAB. A form feed is preceded by the command that sets colour 3, and an unfinished command
  // sends nothing yet.
  std::string sent;
  int endX, endY;
};

// Numbers follow a command as raw bytes, rows before columns. Scroll up with 1, 1, 2, 3, 4 means
// one line, in rows 1 to 3 and columns 2 to 4: row 1 gets "lmn" from row 2, row 2 gets "vwx" from
// row 3, and row 3 is blank there. A cursor move that would leave the window does nothing.
TEST(AvatarPrepassTest, CarriesOutEachCommandLocallyAndPassesItOn) {
  // clang-format off
  const AvatarCase cases[] = {
      {"form feed", 3, 2, "\x0C", "\n\n\n\n\n", "\x16\x01\x03\x0C", 1, 1},
      {"locate", 1, 1, "\x16\x08\x0C\x28*", "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n",
       "\x16\x08\x0C\x28*", 41, 12},
      {"up down left right", 5, 3, "\x16\x03\x16\x03\x16\x04\x16\x05\x16\x06\x16\x06*",
       "abcdefghij\nklmno*qrst\nuvwxyz0123\n4567890abc\n\n", "\x16\x03\x16\x03\x16\x04\x16\x05\x16\x06\x16\x06*", 7,
       2},
      {"up outside the window", 5, 1, "\x16\x03*", "abcd*fghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n",
       "\x16\x03*", 6, 1},
      {"clear to end of line", 4, 2, "\x16\x07", "abcdefghij\nklm\nuvwxyz0123\n4567890abc\n\n", "\x16\x07", 4, 2},
      {"repeat", 1, 5, "\x19*\x05", "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n*****\n", "\x19*\x05", 6, 5},
      {"repeat none", 1, 5, "\x19*\x00"s, "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n", "\x19*\x00"s, 1, 5},
      {"pattern repeat", 1, 5, "\x16\x19\x02" "AB\x03", "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\nABABAB\n",
       "ABABAB", 7, 5},
      {"pattern with a code inside", 1, 5, "\x16\x19\x04" "`X5:\x02",
       "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n", "\x16\x08\x05\x05", 5, 5},
      {"clear area", 2, 1, "\x16\x0C\x1F\x02\x03", "a   efghij\nk   opqrst\nuvwxyz0123\n4567890abc\n\n",
       "\x16\x0C\x1F\x02\x03", 2, 1},
      {"fill area", 3, 2, "\x16\x0D\x1F+\x02\x02", "abcdefghij\nkl++opqrst\nuv++yz0123\n4567890abc\n\n",
       "\x16\x0D\x1F+\x02\x02", 3, 2},
      {"fill area of no rows", 3, 2, "\x16\x0D\x1F+\x00\x02"s, "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n",
       "\x16\x0D\x1F+\x00\x02"s, 3, 2},
      {"delete character", 3, 1, "\x16\x0E", "abdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n", "\x16\x0E", 3, 1},
      {"scroll up", 7, 4, "\x16\x0A\x01\x01\x02\x03\x04",
       "almnefghij\nkvwxopqrst\nu   yz0123\n4567890abc\n\n", "\x16\x0A\x01\x01\x02\x03\x04", 7, 4},
      {"scroll down", 7, 4, "\x16\x0B\x02\x01\x01\x04\x03",
       "   defghij\n   nopqrst\nabcxyz0123\nklm7890abc\n\n", "\x16\x0B\x02\x01\x01\x04\x03", 7, 4},
      {"scroll of no lines clears", 1, 1, "\x16\x0A\x00\x02\x02\x03\x03"s,
       "abcdefghij\nk  nopqrst\nu  xyz0123\n4567890abc\n\n", "\x16\x0A\x00\x02\x02\x03\x03"s, 1, 1},
      {"scroll of no window", 1, 1, "\x16\x0A\x01\x03\x02\x01\x03"s, std::string(kPainted) + "\n",
       "\x16\x0A\x01\x03\x02\x01\x03"s, 1, 1},
      {"insert mode", 2, 1, "\x16\x09XY\r", "aXYbcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n", "\x16\x09XY\r", 1, 1},
      {"not a command", 1, 5, "\x16Z", "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\x16Z\n", "\x16Z", 3, 5},
      {"split across writes", 1, 5, "\x16", "abcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n\n", "", 1, 5},
  };
  // clang-format on
  for (const AvatarCase& c : cases) {
    // The last case leaves a command half read, and the insert case changes a mode, so no case may
    // inherit the state of the one before.
    OutputDoor door(Kind::Avatar);
    PaintScreen(kPainted);
    platform::GotoXY(c.x, c.y);
    Write(c.in);
    // The picture stops at row 5. The star of the locate case lands on row 12 and shows only
    // through the end position, column 41 after printing at 40.
    EXPECT_EQ(ScreenPicture(5), c.picture) << c.what;
    EXPECT_EQ(door.Sent(), c.sent) << c.what;
    EXPECT_EQ(platform::WhereX(), c.endX) << c.what;
    EXPECT_EQ(platform::WhereY(), c.endY) << c.what;
  }
}

TEST(AvatarPrepassTest, CommandsSetBothAttributes) {
  OutputDoor door(Kind::Avatar);
  // The literal is cut after 9E and after 02 because a and b are hex digits and would be read as
  // part of the escape.
  Write(
      "\x16\x01\x9E"
      "a\x16\x02"
      "b");
  // Setting the attribute drops the blink bit: 0x9E becomes 0x1E for the a. The blink command puts
  // bit 7 back, so the b has 0x9E.
  EXPECT_EQ(RowAttributes(1, 1, 2), "1E9E");
  EXPECT_EQ(Emulation.SentAttr, 0x9E);
  // The attribute given to a fill stays in force afterwards; it is not only for the filled cells.
  Write("\x16\x0D\x1F*\x03\x05"s);
  EXPECT_EQ(Emulation.SentAttr, 0x1F);
  Write("\x0C");
  EXPECT_EQ(platform::Screen.TextAttr, 0x03);
  EXPECT_EQ(Emulation.SentAttr, 0x03);
}

TEST(AvatarPrepassTest, FillAreaStopsShortOfTheEdges) {
  OutputDoor door(Kind::Avatar);
  // Five columns from 78 would reach past the edge. Only 78 and 79 are filled, and column 80 stays
  // blank.
  platform::GotoXY(78, 1);
  Write("\x16\x0D\x1F\x2A\x03\x05");
  for (int row = 1; row <= 3; ++row) {
    EXPECT_EQ(test_support::RowText(row).substr(76), " ** ") << row;
    EXPECT_EQ(RowAttributes(row, 78, 79), "1F1F") << row;
  }
  // Three rows were asked for, so the fill must not reach the fourth.
  EXPECT_EQ(test_support::RowTrimmed(4), "");
  // With the status line shown, one row short of row 23.
  OutputDoor::ShowStatusLine();
  // Five rows from 21 would reach row 25. The window ends at 23, so only rows 21 and 22 are
  // filled.
  platform::GotoXY(1, 21);
  Write("\x16\x0D\x07#\x05\x02");
  EXPECT_EQ(test_support::RowTrimmed(21), "##");
  EXPECT_EQ(test_support::RowTrimmed(22), "##");
  EXPECT_EQ(test_support::RowTrimmed(23), "");
}

TEST(AvatarPrepassTest, PatternsRepeatTwoDeepAndOnceBeyond) {
  OutputDoor door(Kind::Avatar);
  const std::string inner = "\x16\x19\x01x\x02";  // "x" twice
  // The length byte counts the whole inner command, five bytes: two of command, its length, the x
  // and its count. Two times two gives four x.
  const std::string middle = "\x16\x19\x05" + inner + "\x02";
  Write(middle);
  EXPECT_EQ(door.Sent(), "xxxx");
  // One level more would multiply the output again: the innermost pattern is written once.
  Write("\x16\x19\x09" + middle + "\x01");
  EXPECT_EQ(door.Sent(), "xx");
  // The depth has to come back to zero, or later patterns would count as nested and lose their
  // repeats.
  EXPECT_EQ(Avatar.PatternDepth, 0);
}

TEST(AvatarPrepassTest, APatternTooLongForTheBufferGoesOnAsText) {
  OutputDoor door(Kind::Avatar);
  // The length byte asks for 252 characters. The literal is cut after it because a, b and c are
  // hex digits.
  Write(
      "\x16\x19\xFC"
      "abc");
  EXPECT_EQ(door.Sent(),
            "\x16\x19\xFC"
            "abc");
  // Nothing may stay buffered, or later output would be swallowed as the rest of the pattern.
  EXPECT_TRUE(Avatar.AvatarBuffer.empty());
}

// ANSI sequences on a painted screen: bytes in, the top rows, the cursor and the attribute out.
struct AnsiCase {
  const char* what;
  int x, y;
  std::string in;
  std::string picture;
  int endX, endY;
};

// Moves that would leave the window are dropped whole, not cut short: from row 3, up by 2 reaches
// row 1, but up by 3 stays on row 3. A parameter above 255 ends the sequence at the digit that
// overflows, so the m after 300 is printed as text, while 255 is still taken as a parameter.
TEST(RenderLocalCharTest, CarriesOutAnsiSequences) {
  // clang-format off
  const AnsiCase cases[] = {
      {"cursor position", 1, 1, "\x1b[3;5H*", "abcdefghij\nklmnopqrst\nuvwx*z0123\n4567890abc\n", 6, 3},
      {"position with f and zeros", 5, 3, "\x1b[0;0f*", "*bcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n", 2, 1},
      {"home", 5, 3, "\x1b[H", std::string(kPainted), 1, 1},
      {"up", 5, 3, "\x1b[2A", std::string(kPainted), 5, 1},
      {"up as far as the current row does nothing", 5, 3, "\x1b[3A", std::string(kPainted), 5, 3},
      {"up by one without a parameter", 5, 3, "\x1b[A", std::string(kPainted), 5, 2},
      {"down", 5, 1, "\x1b[3B", std::string(kPainted), 5, 4},
      {"down out of the window does nothing", 5, 1, "\x1b[30B", std::string(kPainted), 5, 1},
      {"forward", 5, 1, "\x1b[C\x1b[10C", std::string(kPainted), 16, 1},
      {"back", 10, 1, "\x1b[9D", std::string(kPainted), 1, 1},
      {"back as far as the current column does nothing", 10, 1, "\x1b[10D", std::string(kPainted), 10, 1},
      {"erase display 2", 5, 3, "\x1b[2J", "\n\n\n\n", 1, 1},
      {"erase display otherwise nothing", 5, 3, "\x1b[J\x1b[1J", std::string(kPainted), 5, 3},
      {"erase line", 5, 2, "\x1b[K", "abcdefghij\nklmn\nuvwxyz0123\n4567890abc\n", 5, 2},
      {"insert lines", 5, 2, "\x1b[2L", "abcdefghij\n\n\nklmnopqrst\n", 5, 2},
      {"delete line", 5, 2, "\x1b[M", "abcdefghij\nuvwxyz0123\n4567890abc\n\n", 5, 2},
      {"save and restore", 3, 2, "\x1b[s\x1b[4;9H\x1b[u*", "abcdefghij\nkl*nopqrst\nuvwxyz0123\n4567890abc\n", 4, 2},
      {"parameter above 255 ends the sequence", 1, 1, "\x1b[300m", "mbcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n",
       2, 1},
      {"255 still fits", 1, 1, "\x1b[255m*", "*bcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n", 2, 1},
      {"an unknown final is dropped", 1, 1, "\x1b[5zOK", "OKcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n", 3, 1},
      {"a control ends the sequence", 1, 1, "\x1b[12;\rOK", "OKcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n", 3,
       1},
      {"ESC restarts a sequence", 1, 1, "\x1b[3\x1b[2;2H*", "abcdefghij\nk*mnopqrst\nuvwxyz0123\n4567890abc\n", 3, 2},
      {"more than a hundred parameters", 1, 1, "\x1b[" + std::string(120, ';') + "5m*",
       "*bcdefghij\nklmnopqrst\nuvwxyz0123\n4567890abc\n", 2, 1},
  };
  // clang-format on
  for (const AnsiCase& c : cases) {
    OutputDoor door;
    PaintScreen(kPainted);
    platform::GotoXY(c.x, c.y);
    RenderLocalText(c.in);
    EXPECT_EQ(ScreenPicture(4), c.picture) << c.what;
    EXPECT_EQ(platform::WhereX(), c.endX) << c.what;
    EXPECT_EQ(platform::WhereY(), c.endY) << c.what;
  }
}

// Parameters apply from left to right. Starting at 0x07, 1 sets intensity (0x0F), 33 the
// foreground (0x0E) and 44 the background (0x1E). Colours alone keep intensity and blink: 31 turns
// 0x9E into 0x9C.
TEST(RenderLocalCharTest, SetsAttributesByTheParameterTable) {
  struct Case {
    std::uint8_t before;
    std::string in;
    std::uint8_t after;
  };
  // clang-format off
  const Case cases[] = {
      {0x1E, "\x1b[m", 0x07},          {0x07, "\x1b[1;33;44m", 0x1E}, {0x07, "\x1b[0;1;5m", 0x8F},
      {0x1F, "\x1b[2m", 0x17},         {0x1F, "\x1b[22m", 0x17},      {0x9F, "\x1b[4m", 0x11},
      {0x07, "\x1b[5m", 0x87},         {0x9F, "\x1b[7m", 0x70},       {0x9F, "\x1b[8m", 0x00},
      {0x9A, "\x1b[24m", 0x17},        {0x1A, "\x1b[27m", 0x07},      {0x9E, "\x1b[31m", 0x9C},
      {0x0E, "\x1b[47m", 0x7E},        {0x8E, "\x1b[99m", 0x8E},      {0x07, "\x1b[m\x1b[36;41m", 0x43},
  };
  // clang-format on
  for (const Case& c : cases) {
    OutputDoor door;
    platform::SetTextAttr(c.before);
    // Both attributes start alike, so the unknown parameter 99 can be seen to leave both at 0x8E.
    Emulation.SentAttr = c.before;
    RenderLocalText(c.in);
    // The message leaves out the leading ESC, which would act on the terminal showing the failure.
    EXPECT_EQ(platform::Screen.TextAttr, c.after) << c.in.substr(1);
    EXPECT_EQ(Emulation.SentAttr, c.after) << c.in.substr(1);
  }
}

// From 0x9E, 32 gives 0x9A. Then 25 clears the blink bit and brings back the 0x0E of the start,
// which makes 0x1E.
TEST(RenderLocalCharTest, BlinkOffTakesForegroundAndIntensityFromBeforeTheSequence) {
  OutputDoor door;
  platform::SetTextAttr(0x9E);
  Emulation.SentAttr = 0x9E;
  RenderLocalText("\x1b[32;25m");  // the foreground set just before is undone
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
}

TEST(RenderLocalCharTest, InsertModePushesTheLineRightExceptForLineControls) {
  OutputDoor door;
  // The row is filled to all 80 columns, so each inserted character must push one out at the right
  // edge.
  PaintScreen(std::string(78, '.') + "YZ");
  platform::GotoXY(2, 1);
  Avatar.InsertMode = true;
  RenderLocalText("ab\r\n");
  // One dot, the two letters and 77 dots make 80. Had the carriage return or line feed inserted a
  // cell too, the count would differ.
  EXPECT_EQ(test_support::RowText(1), ".ab" + std::string(77, '.'));  // Y and Z pushed out
  EXPECT_EQ(platform::WhereY(), 2);
}

// The cuts fall inside both numbers, so the digits read so far must survive between calls: 1 and 0
// make row 10, 2 and 0 make column 20.
TEST(RenderLocalCharTest, ASequenceSplitAcrossCallsCompletes) {
  OutputDoor door;
  RenderLocalText("\x1b[1");
  RenderLocalText("0;2");
  RenderLocalText("0H*");
  EXPECT_EQ(platform::CellAt(20, 10).ch, '*');
}

}  // namespace
}  // namespace tolven::output
