// Code page 437 as the PC's screen shows it: every byte has a glyph, the control range
// included. Byte 0 is shown as a blank; 01h-1Fh and 7Fh are the PC's graphic characters.
#include "platform/console/cp437.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace tolven::platform {
namespace {

constexpr std::array<char32_t, 32> kControlGlyphs = {
    U' ',       // 00 shown as a blank
    U'\u263A',  // 01 ☺ white smiling face
    U'\u263B',  // 02 ☻ black smiling face
    U'\u2665',  // 03 ♥ heart
    U'\u2666',  // 04 ♦ diamond
    U'\u2663',  // 05 ♣ club
    U'\u2660',  // 06 ♠ spade
    U'\u2022',  // 07 • bullet
    U'\u25D8',  // 08 ◘ inverse bullet
    U'\u25CB',  // 09 ○ white circle
    U'\u25D9',  // 0A ◙ inverse white circle
    U'\u2642',  // 0B ♂ male sign
    U'\u2640',  // 0C ♀ female sign
    U'\u266A',  // 0D ♪ eighth note
    U'\u266B',  // 0E ♫ beamed eighth notes
    U'\u263C',  // 0F ☼ sun with rays
    U'\u25BA',  // 10 ► right-pointing pointer
    U'\u25C4',  // 11 ◄ left-pointing pointer
    U'\u2195',  // 12 ↕ up down arrow
    U'\u203C',  // 13 ‼ double exclamation mark
    U'\u00B6',  // 14 ¶ pilcrow
    U'\u00A7',  // 15 § section sign
    U'\u25AC',  // 16 ▬ black rectangle
    U'\u21A8',  // 17 ↨ up down arrow with base
    U'\u2191',  // 18 ↑ up arrow
    U'\u2193',  // 19 ↓ down arrow
    U'\u2192',  // 1A → right arrow
    U'\u2190',  // 1B ← left arrow
    U'\u221F',  // 1C ∟ right angle
    U'\u2194',  // 1D ↔ left right arrow
    U'\u25B2',  // 1E ▲ up-pointing triangle
    U'\u25BC',  // 1F ▼ down-pointing triangle
};

// clang-format off
constexpr std::array<char32_t, 128> kHighGlyphs = {
    // 80-8F: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90-9F: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0-AF: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0-BF: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0-CF: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0-DF: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0-EF: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0-FF: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

constexpr char32_t kHouse = U'\u2302';  // 7F ⌂

// ASCII look-alikes of the glyphs 00h-1Fh and 80h-FFh.
constexpr std::string_view kControlLookAlikes = " OO*****o0o0!!!*><|!PS_|^v><L-^v";
constexpr std::string_view kHighLookAlikes =
    "CueaaaaceeeiiiAA"   // 80-8F
    "EaAooouuyOUcLYPf"   // 90-9F
    "aiounNao?--42!<>"   // A0-AF
    "################"   // B0-BF (box drawing: line-drawing set)
    "################"   // C0-CF
    "################"   // D0-DF
    "aBGpSsmtFTOdinEn"   // E0-EF
    "=+><()/~o..vn2# ";  // F0-FF

// Characters typed for a glyph under another code point: the same letter in another block.
constexpr std::pair<char32_t, std::uint8_t> kAlternativeForms[] = {
    {U'\u03B2', 0xE1},  // β Greek beta, shown as ß
    {U'\u03BC', 0xE6},  // μ Greek mu
    {U'\u2126', 0xEA},  // Ω ohm sign
    {U'\u2208', 0xEE},  // ∈ element of
};

using ReverseEntry = std::pair<char32_t, std::uint8_t>;
constexpr std::size_t kReverseSize = 128 + std::size(kAlternativeForms);

// The printable forms only (20h-7Eh and 80h-FFh): a typed character never becomes a control
// byte. Sorted by code point for a binary search.
constexpr std::array<ReverseEntry, kReverseSize> MakeReverseTable() {
  std::array<ReverseEntry, kReverseSize> table{};
  std::size_t n = 0;
  for (int b = 0x80; b <= 0xFF; ++b)
    table[n++] = {kHighGlyphs[static_cast<std::size_t>(b - 0x80)], static_cast<std::uint8_t>(b)};
  for (const auto& alternative : kAlternativeForms) table[n++] = alternative;
  std::sort(table.begin(), table.end());
  return table;
}
constexpr auto kReverse = MakeReverseTable();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kHighGlyphs[byte - 0x80];
}

char AsciiLookAlike(std::uint8_t byte) {
  if (byte < 0x20) return kControlLookAlikes[byte];
  if (byte == 0x7F) return '^';
  if (byte >= 0x80) return kHighLookAlikes[byte - 0x80];
  return static_cast<char>(byte);
}

void AppendUtf8(std::string& out, std::uint8_t byte) {
  const char32_t c = Cp437ToUnicode(byte);
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{c, 0});
  if (it != kReverse.end() && it->first == c) return it->second;
  return std::nullopt;
}

// A sequence cut short by a lead byte yields U+FFFD and the new sequence starts; one cut
// short by an ASCII byte is dropped and the ASCII character comes through, so no typed key
// is lost.
std::optional<char32_t> Utf8Decoder::Feed(std::uint8_t byte) {
  constexpr char32_t kReplacement = U'\uFFFD';
  const bool continuation = (byte & 0xC0) == 0x80;
  if (remaining_ > 0 && continuation) {
    pending_ = (pending_ << 6) | (byte & 0x3F);
    if (--remaining_ > 0) return std::nullopt;
    if (pending_ < minimum_ || pending_ > 0x10FFFF || (pending_ >= 0xD800 && pending_ <= 0xDFFF)) {
      return kReplacement;
    }
    return pending_;
  }
  const bool interrupted = remaining_ > 0;
  remaining_ = 0;
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    pending_ = byte & 0x1F, remaining_ = 1, minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    pending_ = byte & 0x0F, remaining_ = 2, minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    pending_ = byte & 0x07, remaining_ = 3, minimum_ = 0x10000;
  } else {
    return kReplacement;
  }
  if (interrupted) return kReplacement;
  return std::nullopt;
}

}  // namespace tolven::platform
