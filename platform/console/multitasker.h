// The PC's screen memory and multitasker, found once at start-up, and giving the processor
// back while the door waits.
#pragma once

#include <cstdint>

#include "util/module_state.h"

namespace tolven::platform {

struct UtilitiesState {
  std::uint16_t VideoSegment = 0xB800;  // the paragraph of the local screen's text memory
  bool MultitaskerPresent = false;
  std::uint16_t MultitaskerVersion = 0;  // as the multitasker reported it, not interpreted
};
extern util::ModuleState<UtilitiesState> Utilities;

// Finds the screen memory and a multitasker (there is none on this platform).
void DetectMultitasker();
// Gives the processor back while the door waits.
void ReleaseTimeSlice();
// Gives the processor back while the door waits for input with nothing to do before the tick
// counter shows `tick` (see IdleWaitUntil).
void ReleaseTimeSliceUntil(std::uint32_t tick);

}  // namespace tolven::platform
