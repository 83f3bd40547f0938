// What a program started from the door needs of the sysop.
#pragma once

namespace tolven::state {

// An ordinary program, or the DOS shell that the sysop types into.
enum class ProgramKind { Program, Shell };

}  // namespace tolven::state
