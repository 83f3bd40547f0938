// The sysop's terminal keys in PC form. A terminal sends a key as a byte sequence (terminfo
// names them: kf1, kcuu1, ...); the PC knows it as 0 and a scan code. Alt+key arrives as ESC
// followed by the key: ESC and a letter, a digit or a function key within kAltKeyDelay is
// that key with Alt, a lone ESC is ESC. Everything here is pure: bytes and time come in,
// PC keys go out.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/cp437.h"

namespace tolven::platform {

inline constexpr std::chrono::milliseconds kAltKeyDelay{50};

// A terminal's byte sequence for an extended PC key.
struct KeySequence {
  std::string bytes;
  std::uint8_t scan = 0;
};

// Looks up a terminfo string capability by name ("kf1"); nothing when the terminal lacks it.
using CapabilityLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The terminal's own sequences first, then the common alternatives that terminals send.
std::vector<KeySequence> TerminalKeyTable(const CapabilityLookup& terminfo);

enum class KeyMatchResult { Complete, NotMine, Partial };

struct KeyMatch {
  KeyMatchResult result = KeyMatchResult::NotMine;
  std::size_t length = 0;             // bytes taken by a complete key
  std::array<std::uint8_t, 2> key{};  // ESC alone, or 0 and a scan code
  std::size_t keyLength = 0;
};

// Matches the front of `bytes`, whose first byte arrived `elapsed` ago. NotMine: the first
// byte is an ordinary character. Partial: wait for more bytes or for the Alt delay to pass.
KeyMatch MatchKey(const std::vector<KeySequence>& table, std::string_view bytes, std::chrono::milliseconds elapsed);

// Turns the bytes typed on the terminal into PC keys: key sequences, Alt+key, and text in
// code page 437 (UTF-8 in a UTF-8 locale, else single Latin-1 bytes; "?" for a character
// code page 437 lacks). Backspace (DEL, 7Fh) becomes the PC's 08h.
class TerminalKeyDecoder {
 public:
  TerminalKeyDecoder(std::vector<KeySequence> table, bool utf8);

  // Bytes that arrived at `now` (any steady time base).
  void Feed(std::string_view bytes, std::chrono::milliseconds now);
  // The PC keys complete at `now`; an unfinished sequence stays until it completes or its
  // time is up.
  std::string Take(std::chrono::milliseconds now);
  bool HoldsPartialKey() const { return !pending_.empty(); }

 private:
  std::vector<KeySequence> table_;
  bool utf8_;
  std::string pending_;
  std::deque<std::chrono::milliseconds> arrivals_;  // one per byte of pending_
  Utf8Decoder text_;
};

}  // namespace tolven::platform
