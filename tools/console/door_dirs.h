// Where `tolven-console` looks for doors, and what it checks before it believes one, as the
// door checks them: the directory belongs to one user, who alone may enter it (mode 0700);
// a socket in it belongs to that user, and the door answering on it runs as that user.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tolven::console {

struct DoorDir {
  std::string path;
  uid_t owner = 0;  // the user whose doors it holds
};

struct DoorSearch {
  std::vector<DoorDir> dirs;
  std::string looked;     // where it looked, for the message when it finds nothing
  std::string elsewhere;  // where else a door of this user may be, for that message
  bool everyUser = false;
  bool switchedOff = false;  // DOOR_CONSOLE_DIR=off
};

// DOOR_CONSOLE_DIR alone when it is set (its owner's doors when run by root, this user's
// otherwise). Otherwise this user's own directory ($XDG_RUNTIME_DIR/tolven when that is set,
// else /tmp/tolven-<uid>); run by root, every user's: /tmp/tolven-<uid> and
// /run/user/<uid>/tolven, each for the user its name gives.
DoorSearch FindDoorDirs();

// Why the directory is not to be trusted, empty when it may be. A directory that is not there
// is no problem: `missing` says so.
std::string DirProblem(const DoorDir& dir, bool& missing);
// Why the socket at `path` is not to be trusted (it must be a socket of the directory's
// owner), empty when it may be; asked before connecting.
std::string SocketProblem(const DoorDir& dir, const std::string& path);
// Why the door answering on the connected socket `fd` is not to be trusted (it must run as the
// directory's owner), empty when it may be.
std::string PeerProblem(const DoorDir& dir, int fd);

std::string UserName(uid_t uid);
// A user given by name or number.
std::optional<uid_t> UserId(const std::string& user);

}  // namespace tolven::console
