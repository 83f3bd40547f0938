// Texts for the caller's screen: UTF-8 source text in code page 437, another caller's text made
// safe to show, colour codes by name, and a formatted write.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "util/pstring.h"

namespace tolven::kit {

// The PC's sixteen colours, as the colour codes number them.
enum class Colour : std::uint8_t {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White
};

// The inline code that sets the foreground colour ("`F14:").
std::string Fg(Colour colour);
// The inline code that sets the background colour ("`B1:"; 0-7 only, as the screen has).
std::string Bg(Colour colour);

// Text written in UTF-8 (a door's source) in code page 437; a character it lacks becomes "?".
std::string FromUtf8(std::string_view utf8);
// The text without the blanks at its start and end.
std::string Trimmed(std::string_view text);
// Text that a caller typed, made safe to show another caller: shown exactly as typed, with
// no inline or control code acting (backticks doubled, control characters left out).
std::string ShownAsTyped(std::string_view typed);

namespace detail {
inline std::string FormatArgument(std::string_view text) { return std::string(text); }
inline std::string FormatArgument(const char* text) { return std::string(text); }
inline std::string FormatArgument(char ch) { return std::string(1, ch); }
inline std::string FormatArgument(Colour colour) { return Fg(colour); }
template <std::size_t N>
std::string FormatArgument(const util::PString<N>& text) {
  return text.str();
}
template <std::integral T>
std::string FormatArgument(T value) {
  return std::to_string(value);
}
// Format's work on the arguments as texts.
std::string Format(std::string_view format, std::initializer_list<std::string> arguments);
// Writes the text, and a line end when asked.
void Write(std::string_view text, bool lineEnd);
}  // namespace detail

// `format` with each "{}" replaced by the next argument (a text, a number, a character or a
// Colour, which becomes its colour code); "{{" and "}}" are single braces. The arguments are
// put in as they are: a caller's text goes through ShownAsTyped first.
template <typename... Args>
std::string Format(std::string_view format, const Args&... arguments) {
  return detail::Format(format, {detail::FormatArgument(arguments)...});
}
// Writes the formatted text to the caller and the local screen, inline codes acted on.
template <typename... Args>
void Print(std::string_view format, const Args&... arguments) {
  detail::Write(Format(format, arguments...), false);
}
// Print and a line end.
template <typename... Args>
void PrintLn(std::string_view format, const Args&... arguments) {
  detail::Write(Format(format, arguments...), true);
}

}  // namespace tolven::kit
