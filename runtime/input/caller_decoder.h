// Turns the caller's terminal bytes into PC key codes. A small state machine fed one byte at a
// time: control keys and DEL become extended keys, the cursor sequences ESC [ A/B/C/D/H/K
// become arrows, Home and End, and a zero byte pairs with the byte after it. Time is an input:
// when a test for the next byte finds none, the caller reports it with NoByte, and each state's
// patience (how many empty tests, the wait between them) is data in the state table.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace tolven::input {

class CallerDecoder {
 public:
  enum class State : std::uint8_t { Ground, AfterZero, AfterEsc, AfterEscBracket };

  // How to wait for the next byte of a sequence in progress.
  struct Patience {
    std::uint16_t emptyTests;  // empty tests allowed before the sequence ends; 0: no limit
    std::uint8_t waitMs;       // plain timed wait after each empty test
    bool runWatch;             // run the door-run watch between tests
  };

  struct Result {
    bool complete = false;  // false: partial, the next byte is awaited
    util::PString<3> keys;  // the key bytes for the key buffer (may be empty)
  };

  Result Feed(std::uint8_t byte);
  // One test for the next byte found nothing.
  Result NoByte();

  State state() const { return state_; }
  Patience patience() const;

 private:
  Result Finish(util::PString<3> keys);

  State state_ = State::Ground;
  std::uint16_t emptyTests_ = 0;
};

}  // namespace tolven::input
