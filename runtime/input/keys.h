// Key input from both sides: the sysop's local keyboard and the caller's bytes, merged into one
// stream of PC key codes (an ordinary key is one byte, an extended key is 0 and its scan code).
// PollInput is the heartbeat of the door: it runs the watch, fills the two key buffers, serves
// the sysop's hot keys and ends the call after too long an idle time.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/state/key_state.h"

namespace tolven::input {

bool PollInput();
std::uint8_t DoorReadKey();
void FlushInput();
std::uint8_t WaitForKeyIn(std::string_view set);
void DoorDelay(std::uint16_t ms);
bool DefaultInactivityHook(std::uint16_t idleMinutes);

// Acts on a signal that arrived since the last poll (called at the start of every poll):
// a hang-up is a lost carrier, a terminate or interrupt ends as the quit key, a dump request
// writes the screen dump.
void ServicePendingSignal();

}  // namespace tolven::input
