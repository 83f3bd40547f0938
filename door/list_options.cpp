/*
 * Holds the list options and tells whether one is set; lastCalls counts only above 0.
 */
#include "door/list_options.h"

namespace tolven::door {

util::ModuleState<ListOptionsState, &kDoorStates> ListOptions;

bool ListOptionsState::Any() const {
  return !hiddenLevels.empty() || !hiddenNames.empty() || collapseRepeats || todayOnly || lastCalls > 0 ||
         !noSpeedLabel.empty();
}

}  // namespace tolven::door
