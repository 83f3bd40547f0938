// What the sysop may ask of the list beyond TOLVEN.CTL, each option off unless set: calls to
// hide (of given security levels, of given names), a caller's calls in a row on one line,
// today's calls alone or the last N, and a label for calls whose link gave no modem speed.
// Without any of them the list is exactly the one TOLVEN.CTL describes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/door_states.h"
#include "util/pstring.h"

namespace tolven::door {

// The speed column is seven characters wide (columns 65 to 71).
inline constexpr std::size_t kNoSpeedLabelLength = 7;

struct ListOptionsState {
  std::vector<std::int32_t> hiddenLevels;           // security levels whose calls are left out
  std::vector<std::string> hiddenNames;             // caller names left out, compared exactly
  bool collapseRepeats = false;                     // one line for a caller's calls in a row
  bool todayOnly = false;                           // only the calls since midnight
  std::int32_t lastCalls = 0;                       // only the newest N calls; 0 for all
  util::PString<kNoSpeedLabelLength> noSpeedLabel;  // shown for a speed of 0; empty: 2400

  bool Any() const;
};
extern util::ModuleState<ListOptionsState, &kDoorStates> ListOptions;

}  // namespace tolven::door
