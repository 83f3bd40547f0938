// The end of the door: the exit procedure that every end of the program runs, the log, and
// the signal ends acted on at the next poll.
#pragma once

#include <string_view>

#include "platform/dos/halt.h"

namespace tolven::doorrun {

// Appends one time-stamped line to the BBS log; failures are silent.
void WriteLog(std::string_view message);

void ExitProcedure(const platform::ProgramEnd& end);

// Acts on a signal that arrived since the last poll (called at the start of every poll):
// a hang-up is a lost carrier, a terminate or interrupt ends as the quit key, a dump request
// writes the screen dump.
void ServicePendingSignal();

}  // namespace tolven::doorrun
