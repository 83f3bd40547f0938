// The call log LASTCALL.BBS as the list program holds it open.
#pragma once

#include "door/door_states.h"
#include "door/records.h"
#include "platform/dos/dos.h"

namespace tolven::door {

// The open log and the one record buffer that the scan and the list pages read into; the end
// of the run looks at whatever record was read last.
struct CallLogState {
  platform::dos::File LogFile;
  CallRecord Record;
};
extern util::ModuleState<CallLogState, &kDoorStates> CallLog;

}  // namespace tolven::door
