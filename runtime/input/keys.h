// Key input from both sides: the sysop's local keyboard and the caller's bytes, merged into one
// stream of PC key codes (an ordinary key is one byte, an extended key is 0 and its scan code).
// PollInput is the heartbeat of the door: it runs the watch, fills the two key buffers, serves
// the sysop's hot keys and ends the call after too long an idle time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/input/key_state.h"

namespace tolven::state {
class KeyInput;
}  // namespace tolven::state

namespace tolven::input {

// One poll: the watch, both key buffers, the sysop's hot keys; true when a key waits.
bool PollInput();
// Waits for the next key of either side (an extended key is 0, then its scan code).
std::uint8_t DoorReadKey();
// The key last read goes back to the front of the buffer of the side it came from.
void PutKeyBack(std::uint8_t key);
// Drops the keys of both sides typed so far.
void FlushInput();
// Waits for a key of `set` (case matters); extended keys are passed over.
std::uint8_t WaitForKeyIn(std::string_view set);
// A pause of `ms` milliseconds that keeps polling.
void DoorDelay(std::uint16_t ms);
// The runtime's inactivity warning; true when the call is to end.
bool DefaultInactivityHook(std::uint16_t idleMinutes);
// The functions above as the key input service that the floors below call.
state::KeyInput& DoorKeyInput();

// Acts on a signal that arrived since the last poll (called at the start of every poll):
// a hang-up is a lost carrier, a terminate or interrupt ends as the quit key, a dump request
// writes the screen dump.
void ServicePendingSignal();

// Ends the door run when it has been asked to end: a pending hang-up or terminate signal, or a
// caller whose carrier is gone. Every loop over a file of unbounded size calls it every few
// thousand records, so that no file, however large or damaged, holds the door after such a
// request. Before the door run has started and while it ends it does nothing, as a poll does.
void EndIfRequested();

// Such a loop's count of records: EndIfRequested once every kRecordsBetweenEndChecks.
inline constexpr std::size_t kRecordsBetweenEndChecks = 4096;
class EndRequestPoll {
 public:
  void Count(std::size_t records) {
    sinceCheck_ += records;
    if (sinceCheck_ < kRecordsBetweenEndChecks) return;
    sinceCheck_ = 0;
    EndIfRequested();
  }

 private:
  std::size_t sinceCheck_ = 0;
};

}  // namespace tolven::input
