/*
 * Joins the input layer's key bytes into single key codes, waits for them with a time-out, and
 * turns codes back into names. Both waits poll for input, give up the time slice between polls and
 * test a deadline on the timer ticks. The letter-row tables work in both directions, from an Alt
 * letter to its code and from a code to its name.
 */
#include "kit/keys.h"

#include <algorithm>
#include <array>

#include "platform/console/clock.h"
#include "platform/console/multitasker.h"
#include "runtime/input/keys.h"
#include "util/text.h"

namespace tolven::kit {
namespace {

constexpr int kExtended = 0x100;
constexpr std::uint32_t kMillisecondsPerTick = 55;

// The letter keys' scan codes, as the PC keyboard's rows give them.
constexpr std::string_view kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Codes run without gaps along a row, so C, third in the bottom row, is 0x2C + 2 = 0x2E.
constexpr std::uint8_t kRowStarts[] = {0x10, 0x1E, 0x2C};

struct Named {
  KeyCode key;
  std::string_view name;
};
constexpr std::array kNames{
    Named{key::Backspace, "Backspace"},
    Named{key::Tab, "Tab"},
    Named{key::Enter, "Enter"},
    Named{key::Escape, "Escape"},
    Named{key::Space, "Space"},
    Named{key::Home, "Home"},
    Named{key::Up, "Up"},
    Named{key::PageUp, "PageUp"},
    Named{key::Left, "Left"},
    Named{key::Right, "Right"},
    Named{key::End, "End"},
    Named{key::Down, "Down"},
    Named{key::PageDown, "PageDown"},
    Named{key::Insert, "Insert"},
    Named{key::Delete, "Delete"},
};

// A deadline on the timer ticks; the counter restarts at midnight, which ends the wait.
class Deadline {
 public:
  // Rounds to the nearest tick: 1000 ms gives (1000 + 27) / 55 = 18 ticks, while anything under 28
  // ms gives 0 and has passed at the first test.
  explicit Deadline(std::chrono::milliseconds timeout)
      : forever_(timeout.count() < 0),
        start_(platform::TickCount()),
        ticks_(forever_ ? 0 : static_cast<std::uint32_t>((timeout.count() + 27) / kMillisecondsPerTick)) {}
  bool Passed() const {
    if (forever_) return false;
    const std::uint32_t now = platform::TickCount();
    return now < start_ || now - start_ >= ticks_;
  }

 private:
  // Must stay declared before ticks_, whose initialiser reads it.
  bool forever_;
  std::uint32_t start_, ticks_;
};

// An extended key comes as 0 and then its scan code: 0, 0x48 gives 0x148, key::Up. Both bytes are
// taken here, or the second would pass for an ordinary key.
KeyCode ReadWaitingKey() {
  const std::uint8_t first = input::DoorReadKey();
  if (first != 0) return first;
  return kExtended + input::DoorReadKey();
}

}  // namespace

KeyCode key::Alt(char letter) {
  const char upper = util::UpCaseChar(letter);
  for (std::size_t row = 0; row < std::size(kLetterRows); ++row) {
    const std::size_t at = kLetterRows[row].find(upper);
    if (at != std::string_view::npos) return kExtended + kRowStarts[row] + static_cast<int>(at);
  }
  return kNoKey;
}

KeyCode ReadKey(std::chrono::milliseconds timeout) {
  const Deadline deadline(timeout);
  // Input is tested before the deadline, so a zero timeout still takes a key that is already
  // waiting.
  while (!input::PollInput()) {
    if (deadline.Passed()) return kNoKey;
    platform::ReleaseTimeSlice();
  }
  return ReadWaitingKey();
}

KeyCode WaitForKey(std::string_view choices, std::chrono::milliseconds timeout,
                   std::initializer_list<KeyCode> extended) {
  // Set once for the whole call, so unwanted keys don't restart the time.
  const Deadline deadline(timeout);
  for (;;) {
    while (!input::PollInput()) {
      if (deadline.Passed()) return kNoKey;
      platform::ReleaseTimeSlice();
    }
    const KeyCode key = ReadWaitingKey();
    if (std::find(extended.begin(), extended.end(), key) != extended.end()) return key;
    // Without this, the cast below would cut key::Left, 0x14B, to 0x4B and match it as 'K'.
    if (key >= kExtended) continue;
    const char upper = util::UpCaseChar(static_cast<char>(key));
    for (const char choice : choices) {
      // Through an unsigned byte, so a choice above 127 doesn't turn negative where char is
      // signed.
      if (util::UpCaseChar(choice) == upper) return static_cast<std::uint8_t>(choice);
    }
  }
}

std::string KeyName(KeyCode key) {
  // Named keys go first, or Enter would come out as Ctrl-M.
  for (const Named& named : kNames) {
    if (named.key == key) return std::string(named.name);
  }
  if (key >= key::F(1) && key <= key::F(10)) return std::string(1, 'F').append(std::to_string(key - key::F(1) + 1));
  if (key >= kExtended) {
    for (std::size_t row = 0; row < std::size(kLetterRows); ++row) {
      const int at = key - kExtended - kRowStarts[row];
      if (at >= 0 && at < static_cast<int>(kLetterRows[row].size())) {
        std::string name = "Alt-";
        name += kLetterRows[row][static_cast<std::size_t>(at)];
        return name;
      }
    }
    return std::string("Scan ").append(std::to_string(key - kExtended));
  }
  if (key > 0 && key < 0x20) {
    std::string name = "Ctrl-";
    name += static_cast<char>('@' + key);
    return name;
  }
  if (key > 0 && key < kExtended) return std::string(1, static_cast<char>(key));
  // Zero and negative codes, kNoKey among them, have no name.
  return "";
}

}  // namespace tolven::kit
