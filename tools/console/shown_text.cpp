/*
 * Converts code page 437 text byte by byte into what the terminal prints, fitted to a width.
 */
#include "tools/console/shown_text.h"

#include <cstdint>

#include "platform/console/cp437.h"

namespace tolven::console {

std::string ShownText(std::string_view cp437, bool utf8, std::size_t width) {
  if (width > 0 && cp437.size() > width) cp437 = cp437.substr(0, width);
  std::string shown;
  for (const char ch : cp437) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (utf8) {
      platform::AppendUtf8(shown, byte);
    } else {
      shown += platform::AsciiLookAlike(byte);
    }
  }
  // Counted in input bytes, one per glyph; `shown` may hold several UTF-8 bytes for each.
  if (cp437.size() < width) shown.append(width - cp437.size(), ' ');
  return shown;
}

}  // namespace tolven::console
