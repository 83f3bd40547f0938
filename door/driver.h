// The list program's main line: it brings the runtime up, reads the control file, counts the
// call log, shows the list (and the statistics when the command line asks), says goodbye and
// ends the program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/closing.h"
#include "door/command_line.h"
#include "door/door_states.h"
#include "util/pstring.h"

namespace tolven::door {

// Handed to the runtime for the sysop's status display.
util::PString<80> TitleLine();
util::PString<80> CreditLine();

// The whole run, from the runtime's initialisation to the end of the program; never returns.
[[noreturn]] void RunListProgram(std::vector<std::string> arguments);

// The goodbye text; with rebuildTable, the caller table is rebuilt when the call read last
// was a first-time caller's.
void ShowClosing(bool rebuildTable);

// Puts every state of the list program back to program start.
void ResetDoorState();

}  // namespace tolven::door
