#include "util/byte_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace tolven::util {
namespace {

// Each case against a plain byte-by-byte search, at every start, so that the found byte stands
// at every place in a word, in the tail, and after bytes that a borrow marks.
TEST(FindByteBelowOr, FindsWhatAByteByByteSearchFinds) {
  const std::string cases[] = {
      "",
      "plain text with no stop at all, longer than a word",
      std::string("\x1f\x20\x1f", 3),
      std::string("abcdefg\x1b", 8),
      std::string("abcdefgh\x1b", 9),
      std::string("\x20\x1b\x20\x20\x20\x20\x20\x20\x1b", 9),  // a borrow runs past a space
      std::string("\xDB\xB0\x80\xFF\x9F\x7F\x21\x20\x00", 9),  // high bytes are never below
      "one backtick ` here and `` two",
      std::string("`\x01`\x0d\x0a```\x7f\x60\x61\x5f", 12),
  };
  for (const std::string& text : cases) {
    for (std::size_t from = 0; from <= text.size(); ++from) {
      for (const auto& [limit, also] : {std::pair<std::uint8_t, std::uint8_t>{0x20, 0x00}, {0x20, '`'}, {0x0B, 0xDB}}) {
        std::size_t expected = from;
        while (expected < text.size() && static_cast<std::uint8_t>(text[expected]) >= limit &&
               static_cast<std::uint8_t>(text[expected]) != also) {
          ++expected;
        }
        EXPECT_EQ(FindByteBelowOr(text, from, limit, also), expected)
            << "text of " << text.size() << " bytes from " << from << ", limit " << int{limit} << ", also "
            << int{also};
      }
    }
  }
}

}  // namespace
}  // namespace tolven::util
