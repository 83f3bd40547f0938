// The list program's command line: only "/S" (or "/s") means something, the statistics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/door_states.h"

namespace tolven::door {

struct CommandLineState {
  std::vector<std::string> Arguments;  // without the program name
};
extern util::ModuleState<CommandLineState, &kDoorStates> CommandLine;

// True when an argument is exactly "/s" or "/S".
bool StatisticsArgumentGiven();
bool IsStatisticsArgument(std::string_view argument);

}  // namespace tolven::door
