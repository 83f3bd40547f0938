// Running an external program while the caller stays connected: star codes in the command line
// are replaced by the caller's data, the drop file and the port are handed over around the run.
#pragma once

#include <string_view>

namespace tolven::doorrun {

void RunProgram(std::string_view commandLine);

}  // namespace tolven::doorrun
