#include "platform/console/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolven::platform {
namespace {

TEST(Cp437, GlyphsAndTheWayBack) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c : std::vector<Case>{{0xC4, U'\u2500'},
                                         {0xB3, U'\u2502'},
                                         {0xDA, U'\u250C'},
                                         {0x82, U'\u00E9'},
                                         {0xCD, U'\u2550'},
                                         {0xDB, U'\u2588'},
                                         {0xE1, U'\u00DF'},
                                         {0xFE, U'\u25A0'},
                                         {0xFF, U'\u00A0'},
                                         {'A', U'A'},
                                         {' ', U' '},
                                         {'~', U'~'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.glyph), c.byte) << int(c.byte);
  }
}

TEST(Cp437, EveryPrintableByteComesBackFromItsGlyph) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << b;
  }
}

TEST(Cp437, ControlRangeShowsThePcGlyphsButTypedGlyphsNeverBecomeControls) {
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x0D), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(0x1F), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  for (char32_t c : {U'\u263A', U'\u2190', U'\u2302', U'\0', U'\x1B', U'\u20AC', U'\U0001F600'}) {
    EXPECT_FALSE(UnicodeToCp437(c).has_value()) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // Greek beta is typed for the ß glyph
}

TEST(Cp437, Utf8OfTheGlyphs) {
  std::string text;
  for (std::uint8_t b :
       {std::uint8_t{'A'}, std::uint8_t{0x00}, std::uint8_t{0x82}, std::uint8_t{0xC4}, std::uint8_t{0x01}}) {
    AppendUtf8(text, b);
  }
  EXPECT_EQ(text, "A \xC3\xA9\xE2\x94\x80\xE2\x98\xBA");
}

TEST(Utf8Decoder, DecodesAndReplacesMalformedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u32string decoded;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"ascii", "Az", U"Az"},
      {"two bytes", "\xC3\xA9", U"\u00E9"},
      {"three bytes", "\xE2\x94\x80", U"\u2500"},
      {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
      {"stray continuation", "\x80x", U"\uFFFDx"},
      {"overlong lead", "\xC0\x80", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\x80", U"\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
      {"cut by a lead byte", "\xC3\xC3\xA9", U"\uFFFD\u00E9"},
      {"cut by ascii keeps the ascii", "\xE2\x94" "A", U"A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Utf8Decoder decoder;
    std::u32string decoded;
    for (char byte : c.bytes) {
      if (auto ch = decoder.Feed(static_cast<std::uint8_t>(byte))) decoded += *ch;
    }
    EXPECT_EQ(decoded, c.decoded) << c.name;
  }
}

}  // namespace
}  // namespace tolven::platform
