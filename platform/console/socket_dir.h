// Where the doors' console sockets live: DOOR_CONSOLE_DIR ("off" for none), else
// $XDG_RUNTIME_DIR/tolven, else /tmp/tolven-<uid>. Each node's door listens on node<N>.sock
// there. The directory belongs to the door's user alone (mode 0700), or no socket is made.
#pragma once

#include <optional>
#include <string>

namespace tolven::platform {

// The directory, or nothing when the console socket is switched off.
std::optional<std::string> ConsoleSocketDir();
std::string NodeSocketPath(const std::string& dir, int node);
// Creates the directory (mode 0700) when it is missing and checks that it is a directory of
// this user that no one else may enter. Empty when it is fit, otherwise why not.
std::string PrepareConsoleSocketDir(const std::string& dir);

}  // namespace tolven::platform
