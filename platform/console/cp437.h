// Code page 437 and Unicode: the glyph of every byte (0 as a blank; the control range shows
// the PC's graphic characters), and the way back for text typed on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tolven::platform {

char32_t Cp437ToUnicode(std::uint8_t byte);
// Appends the UTF-8 form of the byte's glyph.
void AppendUtf8(std::string& out, std::uint8_t byte);
// A printable ASCII look-alike of the byte's glyph, for a terminal without UTF-8 (box
// drawing becomes '#').
char AsciiLookAlike(std::uint8_t byte);
// The code page 437 byte of a character, if it has one (printable forms only, so
// U+2500 gives C4h, U+00E9 gives 82h, and ASCII maps to itself).
std::optional<std::uint8_t> UnicodeToCp437(char32_t c);

// Decodes UTF-8 one byte at a time: Feed returns a complete character, or nothing yet.
// A malformed sequence yields U+FFFD.
class Utf8Decoder {
 public:
  std::optional<char32_t> Feed(std::uint8_t byte);

 private:
  char32_t pending_ = 0;
  char32_t minimum_ = 0;  // the smallest code point the sequence's length may encode
  int remaining_ = 0;
};

}  // namespace tolven::platform
