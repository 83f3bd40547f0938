// The end of the door: the exit procedure that every end of the program runs, the log, and
// the signal ends acted on at the next poll.
#pragma once

#include <string_view>

#include "platform/dos/halt.h"

namespace tolven::doorrun {

// Appends one time-stamped line to the BBS log; failures are silent.
void WriteLog(std::string_view message);

// The line a sysop can act on after the door's own message for an end on a file or system
// error: into the log and, unless standard error is the caller's link, to standard error
// once the program has ended.
void ReportProblem(std::string_view line);
// ReportProblem with the last failed file operation: its DOS path, Linux path and reason.
void ReportFileFailure();

void ExitProcedure(const platform::ProgramEnd& end);

// Acts on a signal that arrived since the last poll (called at the start of every poll):
// a hang-up is a lost carrier, a terminate or interrupt ends as the quit key, a dump request
// writes the screen dump.
void ServicePendingSignal();

}  // namespace tolven::doorrun
