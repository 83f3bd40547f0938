// Texts of the text display's tests: a file of numbered lines, and counting what the caller got.
#pragma once

#include <string>
#include <string_view>

namespace tolven::test_support {

// How many times `part` occurs in `text` (occurrences may overlap).
inline int Count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// "line FROM" to "line TO", each ending in CR LF.
inline std::string Lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace tolven::test_support
