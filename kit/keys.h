// Keys as a door reads them: one number for every key of the caller or the sysop, names for
// the extended keys, and waits with a time-out.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::kit {

// An ordinary key is its code page 437 byte (1-255); an extended key is 256 plus its PC scan
// code; kNoKey is a wait that timed out.
using KeyCode = int;
inline constexpr KeyCode kNoKey = -1;
// A wait without a time-out.
inline constexpr std::chrono::milliseconds kForever{-1};

// The keys a door asks for by name.
namespace key {
inline constexpr KeyCode Backspace = 0x08, Tab = 0x09, Enter = 0x0D, Escape = 0x1B, Space = 0x20;
inline constexpr KeyCode Home = 0x147, Up = 0x148, PageUp = 0x149, Left = 0x14B, Right = 0x14D, End = 0x14F,
                         Down = 0x150, PageDown = 0x151, Insert = 0x152, Delete = 0x153;
// F1 to F10: F(1) .. F(10).
constexpr KeyCode F(int n) { return 0x13A + n; }
// Alt and a letter, as the sysop's keyboard gives it: Alt('C').
KeyCode Alt(char letter);
}  // namespace key

// Waits for the next key of either side, at most `timeout`; kNoKey when the time is up.
KeyCode ReadKey(std::chrono::milliseconds timeout = kForever);
// Waits for one of `choices` (a letter in either case) or of `extended`, at most `timeout`;
// returns the choice as `choices` spells it, the extended key, or kNoKey when the time is up.
KeyCode WaitForKey(std::string_view choices, std::chrono::milliseconds timeout = kForever,
                   std::initializer_list<KeyCode> extended = {});
// The key's name as a sysop or caller reads it: "A", "Enter", "Up", "F1", "Alt-C", "Ctrl-B".
std::string KeyName(KeyCode key);

}  // namespace tolven::kit
