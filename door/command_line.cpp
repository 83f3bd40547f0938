/*
 * Keeps the program's arguments and matches the statistics switch as a whole, so "/stats" does not
 * count as "/s".
 */
#include "door/command_line.h"

namespace tolven::door {

util::ModuleState<CommandLineState, &kDoorStates> CommandLine;

bool IsStatisticsArgument(std::string_view argument) { return argument == "/s" || argument == "/S"; }

bool StatisticsArgumentGiven() {
  for (const std::string& argument : CommandLine.Arguments) {
    if (IsStatisticsArgument(argument)) return true;
  }
  return false;
}

}  // namespace tolven::door
