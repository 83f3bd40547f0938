// Where the caller is in the list: the page shown and whether it used up the call log.
#pragma once

#include <cstdint>

#include "door/door_states.h"

namespace tolven::door {

struct ListState {
  std::int32_t pageIndex = 0;  // 0-based
  bool endOfLog = false;       // the page shown used up the call log
};
extern util::ModuleState<ListState, &kDoorStates> List;

}  // namespace tolven::door
