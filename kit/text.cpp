/*
 * Prepares code page 437 strings for the screen. The header's templates turn arguments into
 * strings, Format splices them in, and Write passes the result to the output layer.
 */
#include "kit/text.h"

#include "platform/console/cp437.h"
#include "runtime/output/device.h"

namespace tolven::kit {

std::string Fg(Colour colour) { return "`F" + std::to_string(static_cast<int>(colour)) + ":"; }

// The mask folds bright colours onto dark ones: Yellow (14) gives 6, Brown.
std::string Bg(Colour colour) { return "`B" + std::to_string(static_cast<int>(colour) & 7) + ":"; }

std::string FromUtf8(std::string_view utf8) {
  std::string text;
  platform::Utf8Decoder decoder;
  for (const char byte : utf8) {
    const std::optional<char32_t> decoded = decoder.Feed(static_cast<std::uint8_t>(byte));
    // No character is complete yet, so a multi-byte sequence adds one output byte, not several.
    if (!decoded) continue;
    const std::optional<std::uint8_t> cp437 = platform::UnicodeToCp437(*decoded);
    text += cp437 ? static_cast<char>(*cp437) : '?';
  }
  return text;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string ShownAsTyped(std::string_view typed) {
  std::string shown;
  for (const char ch : typed) {
    // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed, and be
    // dropped.
    if (static_cast<unsigned char>(ch) < 0x20) continue;
    shown += ch;
    if (ch == '`') shown += '`';
  }
  return shown;
}

namespace detail {

std::string Format(std::string_view format, std::initializer_list<std::string> arguments) {
  std::string out;
  const std::string* next = arguments.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char ch = format[i];
    const bool doubled = i + 1 < format.size() && format[i + 1] == ch;
    // Doubled braces are tested first, so "{{}}" gives "{}" and uses no argument.
    if ((ch == '{' || ch == '}') && doubled) {
      out += ch;
      ++i;
    } else if (ch == '{' && i + 1 < format.size() && format[i + 1] == '}') {
      // A placeholder beyond the last argument becomes nothing; inserted text is not scanned again
      // for braces.
      if (next != arguments.end()) out += *next++;
      ++i;
    } else {
      out += ch;
    }
  }
  return out;
}

void Write(std::string_view text, bool lineEnd) {
  if (lineEnd) {
    output::WriteLn(text);
  } else {
    output::Write(text);
  }
}

}  // namespace detail
}  // namespace tolven::kit
