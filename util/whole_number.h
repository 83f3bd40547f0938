// A decimal number that is the whole of a text, as settings, drop-file lines and command lines
// give them: no blanks, no "+", a "-" only where the type has a sign.
#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

namespace tolven::util {

// The value of s when s is decimal digits (for a signed T with an optional "-") from end to
// end and the value lies in [low, high]; nothing otherwise (also for the empty text and a
// value beyond T).
template <std::integral T>
std::optional<T> WholeNumber(std::string_view s, T low = std::numeric_limits<T>::min(),
                             T high = std::numeric_limits<T>::max()) {
  T value{};
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc{} || end != s.data() + s.size() || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace tolven::util
