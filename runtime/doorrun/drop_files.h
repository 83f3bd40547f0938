// The drop files the BBS leaves for the door: EXITINFO.BBS (read at start, written back at the
// end and around external programs) and DORINFO1.DEF (only its serial port line).
#pragma once

#include "runtime/state/drop_state.h"

namespace tolven::doorrun {

// Reads the drop file EXITINFO.BBS (again) into the drop file record.
void ReadExitInfo();
// Writes the drop file record back to EXITINFO.BBS now.
void WriteExitInfo();
// Reads the caller's COM port from the fourth line of DORINFOn.DEF.
void ReadDorInfo();
// DORINFO1.DEF in the start directory on a multi-line board, else in the system directory.
util::Text DorInfoPath();
// AnsiMode from bit 3 of the caller's attribute1, AvatarMode from bit 1 of attribute2.
void TakeEmulationFromUser();
// The caller's emulation as the program chooses it, whatever the drop file asked for.
void SetEmulation(bool ansi, bool avatar);

}  // namespace tolven::doorrun
