// Turning the program into a door: the runtime initialisation before the program body, and
// StartDoor, the program's first call (BBS detection, configuration, drop files, language,
// port, output device, status line).
#pragma once

#include "runtime/state/door_state.h"

namespace tolven::doorrun {

// The runtime initialisation (the floors connected, exit procedure, ProgramDir, StartDir,
// hot keys).
void InitRuntime();
// Turns the program into a door: board, drop files, language, link, screens.
void StartDoor();

// The first steps of StartDoor: the run's flags cleared, the drop-file path in the start
// directory, the records cleared and the configuration defaults.
void PrepareDoorRun();
// Whether a directory entry "Config.RA" is in the current directory or in the RA directory:
// the board the door detects.
bool ConfigPresent();
// Reads CONFIG.RA and, for a board the door serves, MODEM.RA, and takes what CONFIG.RA tells:
// the kind of board and a single-line board's drop file.
void ReadConfigRa();
// The kind of board the door serves, for a program that detects it by steps of its own (the
// list's setup check, which reports each step).
void SetBbsKind(state::BbsKind kind);

}  // namespace tolven::doorrun
