// Attached to a door: its local screen live in this terminal, drawn as the door's own tty
// console draws it, and this terminal's keys as the door's local keys. Ctrl-] then d
// detaches; Ctrl-] twice sends one Ctrl-]. While the door runs a program on its console
// terminal, this terminal shows the program and types into it.
#pragma once

#include "tools/console/door_link.h"

namespace tolven::console {

// Attaches to the door on `door`, whose info has been read. Returns the exit code: 0 after a
// detach or the door's end, 1 when it cannot attach.
int Attach(int node, DoorLink& door);

}  // namespace tolven::console
