// The end of the door: the exit procedure that every end of the program runs.
#pragma once

#include "platform/dos/halt.h"

namespace tolven::doorrun {

// The door's end, once: status line off, log, link released, drop file written back.
void ExitProcedure(const platform::ProgramEnd& end);

}  // namespace tolven::doorrun
