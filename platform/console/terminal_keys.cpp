// Terminal key sequences to PC keys. A sequence starts with ESC; the terminal's own come from
// terminfo, and the alternatives below cover what common terminals send in either cursor
// mode. After ESC the matcher waits up to kAltKeyDelay for the rest of a sequence; what
// follows then decides: a sequence, ESC + letter or digit (Alt+key), ESC + a function key's
// sequence (Alt+function key), or ESC alone.
#include "platform/console/terminal_keys.h"

#include <utility>

namespace tolven::platform {
namespace {

constexpr char kEsc = '\x1b';

// PC scan codes of the extended keys.
constexpr std::uint8_t kF1 = 0x3B;         // F1-F10: 3Bh-44h
constexpr std::uint8_t kAltF1 = 0x68;      // Alt-F1..Alt-F10: 68h-71h
constexpr std::uint8_t kAltDigit1 = 0x78;  // Alt-1..Alt-9: 78h-80h, Alt-0: 81h
constexpr std::uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D, kEnd = 0x4F, kDown = 0x50,
                       kPgDn = 0x51, kIns = 0x52, kDel = 0x53, kCtrlLeft = 0x73, kCtrlRight = 0x74;

// The scan code of each letter key, a to z, for Alt+letter.
constexpr std::array<std::uint8_t, 26> kLetterScans = {
    0x1E,  // A
    0x30,  // B
    0x2E,  // C
    0x20,  // D
    0x12,  // E
    0x21,  // F
    0x22,  // G
    0x23,  // H
    0x17,  // I
    0x24,  // J
    0x25,  // K
    0x26,  // L
    0x32,  // M
    0x31,  // N
    0x18,  // O
    0x19,  // P
    0x10,  // Q
    0x13,  // R
    0x1F,  // S
    0x14,  // T
    0x16,  // U
    0x2F,  // V
    0x11,  // W
    0x2D,  // X
    0x15,  // Y
    0x2C,  // Z
};

struct CapabilityKey {
  const char* name;
  std::uint8_t scan;
};

// The terminfo capabilities asked for, with the PC key each one is.
// clang-format off
constexpr CapabilityKey kCapabilityKeys[] = {
    {"kf1", kF1}, {"kf2", kF1 + 1}, {"kf3", kF1 + 2}, {"kf4", kF1 + 3}, {"kf5", kF1 + 4},
    {"kf6", kF1 + 5}, {"kf7", kF1 + 6}, {"kf8", kF1 + 7}, {"kf9", kF1 + 8}, {"kf10", kF1 + 9},
    // xterm describes Alt+F1..F10 as F49..F58.
    {"kf49", kAltF1}, {"kf50", kAltF1 + 1}, {"kf51", kAltF1 + 2}, {"kf52", kAltF1 + 3},
    {"kf53", kAltF1 + 4}, {"kf54", kAltF1 + 5}, {"kf55", kAltF1 + 6}, {"kf56", kAltF1 + 7},
    {"kf57", kAltF1 + 8}, {"kf58", kAltF1 + 9},
    {"kcuu1", kUp}, {"kcud1", kDown}, {"kcub1", kLeft}, {"kcuf1", kRight},
    {"khome", kHome}, {"kend", kEnd}, {"kpp", kPgUp}, {"knp", kPgDn},
    {"kich1", kIns}, {"kdch1", kDel},
    // Extended capabilities of xterm-like terminals: Ctrl+Left, Ctrl+Right.
    {"kLFT5", kCtrlLeft}, {"kRIT5", kCtrlRight},
};
// clang-format on

struct FixedKey {
  std::string_view bytes;
  std::uint8_t scan;
};

// What terminals send whatever their terminfo entry says.
// clang-format off
constexpr FixedKey kCommonSequences[] = {
    // Cursor keys, normal mode (ESC [) and application mode (ESC O): xterm, VTE, tmux, linux.
    {"\x1b[A", kUp}, {"\x1b[B", kDown}, {"\x1b[C", kRight}, {"\x1b[D", kLeft},
    {"\x1bOA", kUp}, {"\x1bOB", kDown}, {"\x1bOC", kRight}, {"\x1bOD", kLeft},
    // Home and End: xterm (ESC [ H, ESC O H), vt220/linux/screen (ESC [1~ ESC [4~), rxvt (ESC [7~ ESC [8~).
    {"\x1b[H", kHome}, {"\x1b[F", kEnd}, {"\x1bOH", kHome}, {"\x1bOF", kEnd},
    {"\x1b[1~", kHome}, {"\x1b[4~", kEnd}, {"\x1b[7~", kHome}, {"\x1b[8~", kEnd},
    // Editing keypad: vt220 and everything after it.
    {"\x1b[2~", kIns}, {"\x1b[3~", kDel}, {"\x1b[5~", kPgUp}, {"\x1b[6~", kPgDn},
    // F1-F4: vt100/xterm (ESC O P..S), rxvt and old xterm (ESC [11~..14~), linux console (ESC [[A..E).
    {"\x1bOP", kF1}, {"\x1bOQ", kF1 + 1}, {"\x1bOR", kF1 + 2}, {"\x1bOS", kF1 + 3},
    {"\x1b[11~", kF1}, {"\x1b[12~", kF1 + 1}, {"\x1b[13~", kF1 + 2}, {"\x1b[14~", kF1 + 3},
    {"\x1b[[A", kF1}, {"\x1b[[B", kF1 + 1}, {"\x1b[[C", kF1 + 2}, {"\x1b[[D", kF1 + 3},
    {"\x1b[[E", kF1 + 4},
    // F5-F10: vt220 numbering, skipping 16.
    {"\x1b[15~", kF1 + 4}, {"\x1b[17~", kF1 + 5}, {"\x1b[18~", kF1 + 6}, {"\x1b[19~", kF1 + 7},
    {"\x1b[20~", kF1 + 8}, {"\x1b[21~", kF1 + 9},
    // Alt+F1..F10 with xterm's modifier parameter 3.
    {"\x1b[1;3P", kAltF1}, {"\x1b[1;3Q", kAltF1 + 1}, {"\x1b[1;3R", kAltF1 + 2},
    {"\x1b[1;3S", kAltF1 + 3}, {"\x1b[15;3~", kAltF1 + 4}, {"\x1b[17;3~", kAltF1 + 5},
    {"\x1b[18;3~", kAltF1 + 6}, {"\x1b[19;3~", kAltF1 + 7}, {"\x1b[20;3~", kAltF1 + 8},
    {"\x1b[21;3~", kAltF1 + 9},
    // Ctrl+Left and Ctrl+Right: xterm (modifier 5), rxvt (ESC O d, ESC O c).
    {"\x1b[1;5D", kCtrlLeft}, {"\x1b[1;5C", kCtrlRight}, {"\x1bOd", kCtrlLeft}, {"\x1bOc", kCtrlRight},
};
// clang-format on

bool IsFunctionKey(std::uint8_t scan) { return scan >= kF1 && scan < kF1 + 10; }

struct Found {
  const KeySequence* complete = nullptr;  // a sequence the bytes start with
  bool longer = false;                    // the bytes are the start of a longer sequence
};

Found FindSequence(const std::vector<KeySequence>& table, std::string_view bytes, bool functionKeysOnly) {
  Found found;
  for (const KeySequence& sequence : table) {
    if (functionKeysOnly && !IsFunctionKey(sequence.scan)) continue;
    if (bytes.starts_with(sequence.bytes)) {
      if (!found.complete) found.complete = &sequence;
    } else if (std::string_view(sequence.bytes).starts_with(bytes)) {
      found.longer = true;
    }
  }
  return found;
}

KeyMatch Extended(std::uint8_t scan, std::size_t length) { return {KeyMatchResult::Complete, length, {0, scan}, 2}; }

KeyMatch EscapeAlone() { return {KeyMatchResult::Complete, 1, {0x1B, 0}, 1}; }

std::optional<std::uint8_t> AltScan(char ch) {
  if (ch >= 'a' && ch <= 'z') return kLetterScans[static_cast<std::size_t>(ch - 'a')];
  if (ch >= 'A' && ch <= 'Z') return kLetterScans[static_cast<std::size_t>(ch - 'A')];
  if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(kAltDigit1 + (ch - '1'));
  if (ch == '0') return static_cast<std::uint8_t>(kAltDigit1 + 9);
  return std::nullopt;
}

}  // namespace

std::vector<KeySequence> TerminalKeyTable(const CapabilityLookup& terminfo) {
  std::vector<KeySequence> table;
  for (const CapabilityKey& key : kCapabilityKeys) {
    const std::optional<std::string> bytes = terminfo(key.name);
    // Only real sequences: a single byte (some entries give DEL for a key) stays a character.
    if (bytes && bytes->size() >= 2 && bytes->front() == kEsc) table.push_back({*bytes, key.scan});
  }
  for (const FixedKey& key : kCommonSequences) table.push_back({std::string(key.bytes), key.scan});
  return table;
}

KeyMatch MatchKey(const std::vector<KeySequence>& table, std::string_view bytes, std::chrono::milliseconds elapsed) {
  if (bytes.empty() || bytes.front() != kEsc) return {};
  const bool timeUp = elapsed >= kAltKeyDelay;
  const Found found = FindSequence(table, bytes, false);
  if (found.complete) return Extended(found.complete->scan, found.complete->bytes.size());
  if (bytes.size() >= 2 && bytes[1] == kEsc) {
    const Found function = FindSequence(table, bytes.substr(1), true);
    if (function.complete) {
      return Extended(static_cast<std::uint8_t>(function.complete->scan - kF1 + kAltF1),
                      1 + function.complete->bytes.size());
    }
    if (function.longer && !timeUp) return {KeyMatchResult::Partial};
  }
  if (found.longer && !timeUp) return {KeyMatchResult::Partial};
  if (bytes.size() == 1) return timeUp ? EscapeAlone() : KeyMatch{KeyMatchResult::Partial};
  if (const auto scan = AltScan(bytes[1])) return Extended(*scan, 2);
  return EscapeAlone();
}

TerminalKeyDecoder::TerminalKeyDecoder(std::vector<KeySequence> table, bool utf8)
    : table_(std::move(table)), utf8_(utf8) {}

void TerminalKeyDecoder::Feed(std::string_view bytes, std::chrono::milliseconds now) {
  pending_.append(bytes);
  arrivals_.insert(arrivals_.end(), bytes.size(), now);
}

std::string TerminalKeyDecoder::Take(std::chrono::milliseconds now) {
  std::string keys;
  while (!pending_.empty()) {
    // Only bytes that followed the first one within the Alt delay belong to its key.
    std::size_t together = 1;
    while (together < pending_.size() && arrivals_[together] - arrivals_.front() < kAltKeyDelay) ++together;
    const KeyMatch match = MatchKey(table_, std::string_view(pending_).substr(0, together), now - arrivals_.front());
    if (match.result == KeyMatchResult::Partial) break;
    std::size_t taken = 1;
    if (match.result == KeyMatchResult::Complete) {
      keys.append(reinterpret_cast<const char*>(match.key.data()), match.keyLength);
      taken = match.length;
    } else {
      const auto byte = static_cast<std::uint8_t>(pending_.front());
      if (byte == 0x7F) {
        keys += '\x08';
      } else if (!utf8_ && byte < 0x80) {
        keys += static_cast<char>(byte);
      } else if (const std::optional<char32_t> c = utf8_ ? text_.Feed(byte) : std::optional<char32_t>(byte)) {
        if (*c < 0x80) {
          keys += static_cast<char>(*c);
        } else {
          keys += static_cast<char>(UnicodeToCp437(*c).value_or('?'));
        }
      }
    }
    pending_.erase(0, taken);
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  return keys;
}

}  // namespace tolven::platform
