// The BBS log: one time-stamped line for each thing the door reports (its name from
// CONFIG.RA, "*N" standing for the node number; dated lines when the log style asks for it).
#pragma once

#include <string_view>

#include "util/pstring.h"

namespace tolven::bbsfiles {

// The log file: the configuration's, upper-cased, its first "*N" the node number.
util::Text LogFileName();
// Appends one time-stamped line to the BBS log; failures are silent.
void WriteLog(std::string_view message);

// The line a sysop can act on after the door's own message for an end on a file or system
// error: into the log and, unless standard error is the caller's link, to standard error
// once the program has ended.
void ReportProblem(std::string_view line);
// ReportProblem with the last failed file operation: its DOS path, Linux path and reason.
void ReportFileFailure();

}  // namespace tolven::bbsfiles
