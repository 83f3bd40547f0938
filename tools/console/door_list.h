// The doors running now, as their console sockets tell them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/console_wire.h"
#include "tools/console/door_dirs.h"
#include "tools/console/door_link.h"

namespace tolven::console {

struct ListedDoor {
  int node = 0;
  std::string path;
  uid_t owner = 0;
  std::optional<platform::wire::DoorInfo> info;  // nothing when the door refused us
  std::string refusal;
};

// The door of `dir`'s owner on node `node`'s socket at `path`, connected on `link` with its
// first message taken. Nothing when no such door answers; `problem` then says why when it is
// worth telling (a socket or a door of another user).
std::optional<ListedDoor> ProbeDoor(const DoorDir& dir, int node, const std::string& path,
                                    std::unique_ptr<DoorLink>& link, std::string& problem);
// Every node<N>.sock in `dir` that a door of its owner answers on, by node number; what is
// refused on the way goes to `problems` as "PATH: why".
std::vector<ListedDoor> RunningDoors(const DoorDir& dir, std::vector<std::string>& problems);
// The table `tolven-console` prints: node, caller, activity, minutes left, since when, and
// with `withUser` whose door it is. Text from the doors is shown harmlessly.
std::string DoorTable(const std::vector<ListedDoor>& doors, bool withUser, bool utf8);

}  // namespace tolven::console
