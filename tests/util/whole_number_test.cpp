// A decimal number that is the whole text, within its bounds and its type.
#include "util/whole_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolven::util {
namespace {

TEST(WholeNumber, OnlyDigitsFromEndToEndWithinTheBounds) {
  struct Case {
    std::string_view text;
    std::optional<int> value;
  };
  // clang-format off
  const Case cases[] = {
      {"0", 0}, {"255", 255}, {"007", 7},
      {"", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"+1", std::nullopt},
      {"1x", std::nullopt}, {"256", std::nullopt}, {"-1", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(WholeNumber(c.text, 0, 255), c.value) << c.text;
  EXPECT_EQ(WholeNumber<int>("-12"), -12);
  EXPECT_EQ(WholeNumber<std::uint32_t>("-1"), std::nullopt);
  EXPECT_EQ(WholeNumber<std::uint16_t>("65536"), std::nullopt);
  EXPECT_EQ(WholeNumber<std::uint16_t>("65535"), 65535);
}

}  // namespace
}  // namespace tolven::util
