// The door's options for the sysop: --help, --version and --check. They are taken only when
// one of them is the one argument, so that nothing a board passes can clash with them: a
// board passes its own arguments (such as /S), never one of these alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolven::door {

// Does what the arguments ask and returns the exit code when they are one of the options;
// nothing when they are a door run's. Neither --help nor --version reads or writes a file.
std::optional<int> RunSysopOption(const std::vector<std::string>& arguments);

}  // namespace tolven::door
