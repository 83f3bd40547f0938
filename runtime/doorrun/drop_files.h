// The drop files the BBS leaves for the door: EXITINFO.BBS (read at start, written back at the
// end and around external programs) and DORINFO1.DEF (only its serial port line).
#pragma once

#include "runtime/state/drop_state.h"

namespace tolven::doorrun {

void ReadExitInfo();
void WriteExitInfo();
void ReadDorInfo();
// AnsiMode from bit 3 of the caller's attribute1, AvatarMode from bit 1 of attribute2.
void TakeEmulationFromUser();

}  // namespace tolven::doorrun
