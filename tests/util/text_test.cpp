#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/reset.h"

namespace tolven::util {
namespace {

TEST(NumText, DigitsWithoutSignOrPadding) {
  EXPECT_EQ(NumText(0), "0");
  EXPECT_EQ(NumText(-5), "0");
  EXPECT_EQ(NumText(INT32_MIN), "0");
  EXPECT_EQ(NumText(7), "7");
  EXPECT_EQ(NumText(1200), "1200");
  EXPECT_EQ(NumText(INT32_MAX), "2147483647");
}

TEST(Padding, FillsUpToTheWidthAndNeverCuts) {
  EXPECT_EQ(PadLeftWith("7", 2, '0'), "07");
  EXPECT_EQ(PadLeftWith("123", 2, '0'), "123");
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRightWith("abc", 2, '.'), "abc");
  EXPECT_EQ(PadRightWith("", 3, '.'), "...");
  EXPECT_EQ(PadLeft(std::string(250, 'x'), 300).size(), 255u);
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('=', 255).size(), 255u);
}

TEST(TextToNum, ReadsSignedDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"14", 14},
      {" 9", 9},
      {"9 ", 9},
      {"\t 42\xFF", 42},
      {"+12", 12},
      {"-12", -12},
      {"$1F", 31},
      {"$1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$7FFFFFFF", INT32_MAX},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      // Not a number: 0.
      {"", 0},
      {"   ", 0},
      {"+", 0},
      {"-", 0},
      {"$", 0},
      {"A", 0},
      {"9 1", 0},
      {"12a", 0},
      {"$1G", 0},
      {"1F", 0},
      {"--1", 0},
      {"$-1", 0},
      // Beyond 32 bits: 0.
      {"2147483648", 0},
      {"-2147483649", 0},
      {"$100000000", 0},
      {"99999999999999999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToNum(c.text), c.value) << '"' << c.text << '"';
}

TEST(Hex, ByteToDigitsAndBack) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xF7), "F7");
  EXPECT_EQ(HexToByte("1f"), 31);
  EXPECT_EQ(HexToByte("x7"), 7);
  EXPECT_EQ(HexToByte("123"), 0x23);
  EXPECT_EQ(HexToByte(""), 0);
  EXPECT_EQ(HexToByte("zz"), 0);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(HexToByte(HexByte(static_cast<std::uint8_t>(b))), b);
}

TEST(Blanks, TrimRemovesTabSpaceZeroAnd255AtBothEnds) {
  EXPECT_TRUE(IsBlank('\0'));
  EXPECT_TRUE(IsBlank('\t'));
  EXPECT_TRUE(IsBlank(' '));
  EXPECT_TRUE(IsBlank(Char(255)));
  EXPECT_FALSE(IsBlank('\r'));
  EXPECT_FALSE(IsBlank(Char(254)));

  const std::string padded = std::string("\t  ab ") + Char(255);
  EXPECT_EQ(Trim(padded), "ab");
  EXPECT_EQ(TrimLeft(padded), std::string("ab ") + Char(255));
  EXPECT_EQ(TrimRight(padded), "\t  ab");
  EXPECT_EQ(Trim(std::string_view("a b\0", 4)), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(LastChar("abc"), 'c');
  EXPECT_EQ(LastChar(""), '\0');
}

TEST(DirWithSlash, EndsDirectoriesWithABackslash) {
  EXPECT_EQ(DirWithSlash("C:"), "C:");
  EXPECT_EQ(DirWithSlash("C:\\RA"), "C:\\RA\\");
  EXPECT_EQ(DirWithSlash("C:\\RA\\"), "C:\\RA\\");
  EXPECT_EQ(DirWithSlash("  C:\\RA  "), "C:\\RA\\");
  EXPECT_EQ(DirWithSlash(""), "");
  EXPECT_EQ(DirWithSlash("   "), "");
}

TEST(UpCase, AsciiAndCodePage437Letters) {
  struct Case {
    std::uint8_t in, out;
  };
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {'{', '{'}, {'`', '`'},
                        {129, 154}, {130, 144}, {132, 142}, {134, 143}, {135, 128}, {145, 146},
                        {148, 153}, {164, 165}, {225, 225}, {154, 154}, {131, 131}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Byte(UpCaseChar(Char(c.in))), c.out) << int{c.in};
  EXPECT_EQ(UpCaseText("john sm\x84th"), "JOHN SM\x8ETH");
}

class ClockedText : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    platform::SetClock(&clock_);
  }
  void TearDown() override { ResetRuntimeState(); }
  platform::FakeClock clock_;
};

TEST_F(ClockedText, DateIsMonthDayYearWithLeadingZeros) {
  clock_.Set({.year = 2001, .month = 1, .day = 5});
  EXPECT_EQ(DateText(), "01-05-01");
  clock_.Set({.year = 1999, .month = 12, .day = 31});
  EXPECT_EQ(DateText(), "12-31-99");
  clock_.Set({.year = 2000, .month = 10, .day = 10});
  EXPECT_EQ(DateText(), "10-10-00");
}

TEST_F(ClockedText, TimeWithOptionalSecondsAndHundredths) {
  clock_.Set({.year = 1995, .month = 12, .day = 21, .hour = 9, .minute = 5, .second = 3, .hundredths = 7});
  EXPECT_EQ(TimeText(false, false), "09:05");
  EXPECT_EQ(TimeText(true, false), "09:05:03");
  EXPECT_EQ(TimeText(false, true), "09:05.07");
  EXPECT_EQ(TimeText(true, true), "09:05:03.07");
}

class ScreenWrite : public ::testing::Test {
 protected:
  void SetUp() override { ResetRuntimeState(); }
  void TearDown() override { ResetRuntimeState(); }

  static std::string Row(int y) {
    std::string row;
    for (int x = 1; x <= platform::kScreenColumns; ++x) row.push_back(Char(platform::CellAt(x, y + 1).ch));
    return row;
  }
};

TEST_F(ScreenWrite, WritesCellsInTheCurrentAttributeWithoutMovingTheCursor) {
  platform::SetTextAttr(0x1E);
  platform::MarkScreenShown();
  WriteScreenAt(3, 23, "Node 1");
  EXPECT_EQ(Row(23).substr(0, 10), "   Node 1 ");
  EXPECT_EQ(platform::CellAt(4, 24), (platform::Cell{'N', 0x1E}));
  EXPECT_EQ(platform::CellAt(9, 24), (platform::Cell{'1', 0x1E}));
  EXPECT_EQ(platform::CellAt(10, 24), platform::Cell{});
  EXPECT_EQ(platform::Screen.cursorColumn, 1);
  EXPECT_EQ(platform::Screen.cursorRow, 1);
  EXPECT_TRUE(platform::Screen.dirty);
}

TEST_F(ScreenWrite, CutsAtTheRightEdgeSoNothingWraps) {
  WriteScreenAt(75, 24, "0123456789");
  EXPECT_EQ(Row(24).substr(75), "01234");
  EXPECT_EQ(Row(23), std::string(80, ' '));

  WriteScreenAt(0, 0, std::string(100, '#'));
  EXPECT_EQ(Row(0), std::string(80, '#'));
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(ScreenWrite, ARowBelowTheScreenIsRunTimeError255) {
  try {
    WriteScreenAt(0, 25, "x");
    FAIL() << "no run-time error";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
    EXPECT_TRUE(end.errorAddress.has_value());
  }
}

TEST(Multitasker, NoneOnThisPlatform) {
  ResetRuntimeState();
  Utilities.MultitaskerPresent = true;
  Utilities.MultitaskerVersion = 0x20A;
  Utilities.VideoSegment = 0;
  platform::SetDirectVideo(true);
  DetectMultitasker();
  EXPECT_FALSE(Utilities.MultitaskerPresent);
  EXPECT_EQ(Utilities.MultitaskerVersion, 0);
  EXPECT_EQ(Utilities.VideoSegment, 0xB800);
  EXPECT_FALSE(platform::Screen.directVideo);
  ResetRuntimeState();
}

TEST_F(ClockedText, ReleasingTheTimeSliceIsAnIdleWait) {
  const std::uint64_t before = clock_.IdleWaits();
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.IdleWaits(), before + 1);
}

}  // namespace
}  // namespace tolven::util
