// Finding the first byte of a kind in text eight bytes at a time, for the output path's plain
// runs: a scanner narrows the search to the few bytes that can end a run, and its own table
// decides for those.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tolven::util {

// The position of the first byte of `text` from `from` on that is below `limit` (at most 80h)
// or equals `also`, or text.size(). In each word the lowest such byte is found exactly: a
// subtraction's borrow marks only bytes above one that is below the limit.
inline std::size_t FindByteBelowOr(std::string_view text, std::size_t from, std::uint8_t limit, std::uint8_t also) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t equal = word ^ (also * kOnes);
      const std::uint64_t found = ((word - limit * kOnes) & ~word & kHighBits) | ((equal - kOnes) & ~equal & kHighBits);
      if (found != 0) return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  for (; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < limit || byte == also) return i;
  }
  return i;
}

}  // namespace tolven::util
