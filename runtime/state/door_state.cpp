/*
 * Defines the shared Door state and the setter for its node number.
 */
#include "runtime/state/door_state.h"

namespace tolven::state {

util::ModuleState<DoorState> Door;

void SetNodeNumber(std::uint8_t node) { Door.NodeNumber = node; }

}  // namespace tolven::state
