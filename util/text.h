// The text and number routines that every part of the door shares. Texts are code page 437
// bytes; every result is cut to the capacity of its type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/pstring.h"

namespace tolven::util {

// Decimal digits of n without sign or padding; 0 and every negative n give "0".
Text NumText(std::int32_t n);
Text RepeatChar(char ch, std::uint8_t n);
// Right-aligns s in width w by putting ch in front; a longer s is never cut.
Text PadLeftWith(std::string_view s, std::size_t w, char ch);
Text PadLeft(std::string_view s, std::size_t w);
// Left-aligns s in width w by appending ch; a longer s is never cut.
Text PadRightWith(std::string_view s, std::size_t w, char ch);
Text PadRight(std::string_view s, std::size_t w);
// The trimmed s as an optional sign and decimal digits, or "$" and hexadecimal digits;
// anything else, the empty text or a value beyond 32 bits is no number (TextToNum: 0).
std::optional<std::int32_t> ReadNumber(std::string_view s);
std::int32_t TextToNum(std::string_view s);
Text HexByte(std::uint8_t b);
// Hexadecimal digits of s in either case, other characters skipped, computed in 8 bits.
std::uint8_t HexToByte(std::string_view s);

// The last character of s; the empty text gives the byte 0.
char LastChar(std::string_view s);
// True for the bytes 0, 9 (tab), 32 (space) and 255.
bool IsBlank(char ch);
Text TrimLeft(std::string_view s);
Text TrimRight(std::string_view s);
Text Trim(std::string_view s);
// The trimmed s ending in "\" (or ":"); the empty text stays empty.
Text DirWithSlash(std::string_view s);
// ASCII and the code page 437 letters with accents to upper case.
char UpCaseChar(char ch);
Text UpCaseText(std::string_view s);

// Lines of the boards' text files (drop files, settings), which have no capacity of 255.
// s without the spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view s);
// s with its ASCII letters in upper case, or in lower case; every other byte as it is.
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);

}  // namespace tolven::util
