// Turning the program into a door: the runtime initialisation before the program body, and
// StartDoor, the program's first call (BBS detection, configuration, drop files, language,
// port, output device, status line).
#pragma once

#include "runtime/state/door_state.h"

namespace tolven::doorrun {

// The runtime initialisation (the floors connected, exit procedure, ProgramDir, StartDir,
// hot keys).
void InitRuntime();
void StartDoor();

}  // namespace tolven::doorrun
