/*
 * Reads and echoes a line key by key, keeping the stored text and the caller's screen in step.
 */
#include "kit/line_input.h"

#include <algorithm>

#include "runtime/input/keys.h"
#include "runtime/output/device.h"

namespace tolven::kit {

util::Text InputLine(const LineRules& rules) {
  // A larger maxLength is cut to what the text can hold.
  const std::size_t limit = std::min(rules.maxLength, util::Text::capacity());
  util::Text line;
  for (;;) {
    const std::uint8_t key = input::DoorReadKey();
    if (key == 0) {
      // Takes the scan code of an extended key, which would otherwise be typed into the line.
      input::DoorReadKey();
      continue;
    }
    if (key == '\r') {
      output::WriteLn();
      return line;
    }
    if (key == '\b' || key == 0x7F) {
      if (!line.empty()) {
        line.resize(line.size() - 1);
        // Steps back, blanks the character and steps back again.
        output::Write("\b \b");
      }
      continue;
    }
    const char ch = static_cast<char>(key);
    if (key < 0x20 || line.size() >= limit) continue;
    if (!rules.allowed.empty() && rules.allowed.find(ch) == std::string_view::npos) continue;
    line += ch;
    const char shown = rules.mask != 0 ? rules.mask : ch;
    // A backtick is doubled, so that the inline codes show it as one.
    output::Write(shown == '`' ? std::string_view("``") : std::string_view(&shown, 1));
  }
}

}  // namespace tolven::kit
