#include "runtime/state/door_state.h"

namespace tolven::doorrun {

util::ModuleState<DoorState> Door;

}  // namespace tolven::doorrun
