/*
 * Defines the one List object that the header declares extern.
 */
#include "door/list_state.h"

namespace tolven::door {

util::ModuleState<ListState, &kDoorStates> List;

}  // namespace tolven::door
