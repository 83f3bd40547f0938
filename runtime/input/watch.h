// The door-run watch: carrier, the caller's time charged minute by minute, the time limit, and
// the live fields of the status line. It runs first thing on every key poll.
#pragma once

#include <cstdint>

#include "util/module_state.h"

namespace tolven::input {

// Timer ticks counted as one minute: for the caller's time, for inactivity and for the clock.
inline constexpr std::uint16_t kTicksPerMinute = 1092;

struct WatchState {
  std::uint32_t LastTickSample = 0;
  std::uint16_t MinuteTicks = 0;
  bool TimeFrozen = false;
  std::uint16_t ShownMinutesLeft = 0;
  bool ShownWantsChat = false;
  std::uint32_t ClockShownAt = 0;
};
extern util::ModuleState<WatchState> Watch;

// Takes the timer's ticks since the last sample into the minute count.
void SampleTicks();
// The watch's carrier check on its own: a lost carrier is logged and ends the call.
void EndIfCarrierLost();
// One look of the watch: carrier, the minutes charged, the status line's live fields.
void DoorRunWatch();
// The tick at which the watch next has something to do if no key comes: the next charged
// minute, the next inactivity check, the next clock update of the status line. Counted from
// the last sample, so a wait until then ends when a wait of a tick at a time would have seen it.
std::uint32_t NextDueTick();
// Gives the caller n minutes more (fewer when negative).
void AdjustMinutes(std::int16_t n);
// The runtime's time warnings (3, 2, 1 minutes left) and the end at 0.
void DefaultTimeWarningHook(std::uint16_t minutesLeft);

}  // namespace tolven::input
