// The list program's states form one reset group: ResetDoorState puts them back to their
// start without touching the runtime's.
#pragma once

#include "util/module_state.h"

namespace tolven::door {

inline constexpr util::ResetGroup kDoorStates{"door"};

}  // namespace tolven::door
