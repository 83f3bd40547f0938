#include "runtime/input/caller_decoder.h"

#include <array>

namespace tolven::input {
namespace {

using util::Char;
using util::PString;

constexpr std::uint8_t kEsc = 0x1B;

// Single bytes of the caller that stand for an extended key.
struct ControlKey {
  std::uint8_t received;
  std::uint8_t scanCode;
};
constexpr std::array<ControlKey, 7> kControlKeys{{
    {0x01, 0x73},  // Ctrl-A: Ctrl-Left
    {0x03, 0x51},  // Ctrl-C: PgDn
    {0x06, 0x74},  // Ctrl-F: Ctrl-Right
    {0x07, 0x53},  // Ctrl-G: Del
    {0x12, 0x49},  // Ctrl-R: PgUp
    {0x16, 0x52},  // Ctrl-V: Ins
    {0x7F, 0x53},  // DEL: Del
}};

// The final byte of ESC [ x for the cursor keys.
constexpr std::array<ControlKey, 6> kCursorKeys{{
    {'A', 0x48},  // CUU: Up
    {'B', 0x50},  // CUD: Down
    {'C', 0x4D},  // CUF: Right
    {'D', 0x4B},  // CUB: Left
    {'H', 0x47},  // Home
    {'K', 0x4F},  // End
}};

// The patience of each state, indexed by State.
constexpr std::array<CallerDecoder::Patience, 4> kPatience{{
    {0, 0, false},    // Ground: nothing in progress
    {255, 0, false},  // AfterZero: up to 255 tests in a row, no waiting
    {11, 10, false},  // AfterEsc: a test, then up to 10 waits of 10 ms each with a test after
    {0, 0, true},     // AfterEscBracket: no time limit, the watch runs meanwhile
}};

PString<3> ExtendedKey(std::uint8_t scanCode) {
  PString<3> keys;
  keys.push_back(0);
  keys.push_back(Char(scanCode));
  return keys;
}

}  // namespace

CallerDecoder::Patience CallerDecoder::patience() const { return kPatience[static_cast<std::size_t>(state_)]; }

CallerDecoder::Result CallerDecoder::Finish(PString<3> keys) {
  state_ = State::Ground;
  emptyTests_ = 0;
  return {true, keys};
}

CallerDecoder::Result CallerDecoder::Feed(std::uint8_t byte) {
  emptyTests_ = 0;
  switch (state_) {
    case State::Ground:
      if (byte == 0) {
        state_ = State::AfterZero;
        return {};
      }
      if (byte == kEsc) {
        state_ = State::AfterEsc;
        return {};
      }
      for (const ControlKey& key : kControlKeys)
        if (key.received == byte) return Finish(ExtendedKey(key.scanCode));
      return Finish(PString<3>(std::string_view(reinterpret_cast<const char*>(&byte), 1)));
    case State::AfterZero: return Finish(ExtendedKey(byte));
    case State::AfterEsc:
      if (byte == '[') {
        state_ = State::AfterEscBracket;
        return {};
      } else {
        PString<3> keys;
        keys.push_back(Char(kEsc));
        keys.push_back(Char(byte));
        return Finish(keys);
      }
    case State::AfterEscBracket:
      for (const ControlKey& key : kCursorKeys)
        if (key.received == byte) return Finish(ExtendedKey(key.scanCode));
      {
        PString<3> keys;
        keys.push_back(Char(kEsc));
        keys.push_back('[');
        keys.push_back(Char(byte));
        return Finish(keys);
      }
  }
  return Finish({});
}

CallerDecoder::Result CallerDecoder::NoByte() {
  if (state_ == State::Ground) return {true, {}};
  const Patience p = patience();
  if (p.emptyTests == 0) return {};
  if (++emptyTests_ < p.emptyTests) return {};
  // The sequence ends without its next byte: a lone zero is dropped, a lone ESC is ESC.
  if (state_ == State::AfterEsc) {
    PString<3> keys;
    keys.push_back(Char(kEsc));
    return Finish(keys);
  }
  return Finish({});
}

}  // namespace tolven::input
