// The door's own diagnostic lines, as opposed to what it sends the caller. They go to standard
// error, unless standard error is the caller's terminal or socket (standard_error.h): then they
// go into the log, through the hook the runtime sets, and onto the sysop's local screen, which
// the caller does not see.
#pragma once

#include <functional>
#include <string_view>

namespace tolven::platform {

// Where a diagnostic line goes when standard error cannot take it.
void SetDiagnosticLog(std::function<void(std::string_view line)> log);
// One diagnostic line, without its line end.
void Diagnose(std::string_view line);

}  // namespace tolven::platform
