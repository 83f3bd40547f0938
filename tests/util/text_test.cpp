/*
 * Checks the text helpers by example, each test on its own and with no shared state: numbers to
 * text and back, padding, hexadecimal bytes, trimming, directory endings and letter case. Two sets
 * of rules stand side by side. Trim and UpCaseText treat zero and 255 as blanks and change code
 * page 437 letters, while TrimBlanks, AsciiUpper and AsciiLower leave those bytes as they are.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tolven::util {
namespace {

TEST(NumText, DigitsWithoutSignOrPadding) {
  EXPECT_EQ(NumText(0), "0");
  // Negative numbers give "0" instead of a sign; INT32_MIN is the edge case, as its negation does
  // not fit in 32 bits.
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
  // The width asked for is 300 but the result stops at 255, so the 250 characters gain 5 spaces.
  EXPECT_EQ(PadLeft(std::string(250, 'x'), 300).size(), 255u);
  EXPECT_EQ(RepeatChar('-', 0), "");
  EXPECT_EQ(RepeatChar('-', 3), "---");
  EXPECT_EQ(RepeatChar('=', 255).size(), 255u);
}

// A sign may stand before the $ but not after it, so "-$10" is -16 and "$-1" is 0. Hexadecimal may
// fill all 32 bits, which makes $FFFFFFFF -1, while decimal must stay in the signed range.
TEST(TextToNum, ReadsSignedDecimalAndHexadecimal) {
  struct Case {
    const char* text;
    // 0 marks a text that is no number: the loop below turns it into nullopt for ReadNumber, so a
    // text that really reads as zero must not go into this table.
    std::int32_t value;
  };
  // clang-format off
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
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(TextToNum(c.text), c.value) << '"' << c.text << '"';
    // ReadNumber tells a 0 that is no number from a read 0.
    const std::optional<std::int32_t> read = c.value != 0 ? std::optional(c.value) : std::nullopt;
    EXPECT_EQ(ReadNumber(c.text), read) << '"' << c.text << '"';
  }
  for (const char* zero : {"0", " 00", "-0", "$0"}) EXPECT_EQ(ReadNumber(zero), 0) << zero;
}

TEST(Hex, ByteToDigitsAndBack) {
  EXPECT_EQ(HexByte(0x00), "00");
  EXPECT_EQ(HexByte(0x0A), "0A");
  EXPECT_EQ(HexByte(0xF7), "F7");
  EXPECT_EQ(HexToByte("1f"), 31);
  EXPECT_EQ(HexToByte("x7"), 7);
  // Of more than two digits the last two count.
  EXPECT_EQ(HexToByte("123"), 0x23);
  EXPECT_EQ(HexToByte(""), 0);
  EXPECT_EQ(HexToByte("zz"), 0);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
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
  // The length of 4 keeps the zero in the view; without it the view would end after the b.
  EXPECT_EQ(Trim(std::string_view("a b\0", 4)), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(LastChar("abc"), 'c');
  EXPECT_EQ(LastChar(""), '\0');
}

TEST(DirWithSlash, EndsDirectoriesWithABackslash) {
  // A bare drive stays as it is: in DOS "C:" is the current directory of the drive, and "C:\"
  // would be its root.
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
  // From 129 on these are code page 437 letters, such as 132 to 142 for a with two dots. 131 and
  // 225 have no capital there and stay unchanged.
  const Case cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'}, {'{', '{'}, {'`', '`'},
                        {129, 154}, {130, 144}, {132, 142}, {134, 143}, {135, 128}, {145, 146},
                        {148, 153}, {164, 165}, {225, 225}, {154, 154}, {131, 131}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(Byte(UpCaseChar(Char(c.in))), c.out) << int{c.in};
  EXPECT_EQ(UpCaseText("john sm\x84th"), "JOHN SM\x8ETH");
}

// The boards' text lines: only spaces and tabs are blanks, only ASCII letters change case, and
// nothing is cut at 255.
TEST(BoardLines, TrimBlanksAndAsciiCaseKeepEveryOtherByte) {
  const std::string line = std::string("\t dorinfo2.def ") + Char(132) + "\r \t";
  EXPECT_EQ(TrimBlanks(line), std::string("dorinfo2.def ") + Char(132) + "\r");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(std::string_view("\0a\0", 3)), std::string_view("\0a\0", 3));
  // The characters next to the letters test the ends of the ranges: { follows z, and @ and [
  // enclose A to Z.
  EXPECT_EQ(AsciiUpper(std::string("door32.sys ") + Char(132) + "z{"), std::string("DOOR32.SYS ") + Char(132) + "Z{");
  EXPECT_EQ(AsciiLower(std::string("LIST_Hide ") + Char(142) + "@["), std::string("list_hide ") + Char(142) + "@[");
  const std::string longLine(300, 'a');
  EXPECT_EQ(AsciiUpper(longLine), std::string(300, 'A'));
  EXPECT_EQ(TrimBlanks(" " + longLine + " ").size(), 300U);
}

}  // namespace
}  // namespace tolven::util
