/*
 * Defines the one shared call log state of the door group.
 */
#include "door/call_log_state.h"

namespace tolven::door {

util::ModuleState<CallLogState, &kDoorStates> CallLog;

}  // namespace tolven::door
