// The doors running now, as their console sockets tell them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console/console_wire.h"

namespace tolven::console {

struct ListedDoor {
  int node = 0;
  std::string path;
  std::optional<platform::wire::DoorInfo> info;  // nothing when the door refused us
  std::string refusal;
};

// Every node<N>.sock in `dir` that a door answers on, by node number.
std::vector<ListedDoor> RunningDoors(const std::string& dir);
// The table `tolven-console` prints: node, caller, activity, minutes left, since when.
std::string DoorTable(const std::vector<ListedDoor>& doors);

}  // namespace tolven::console
