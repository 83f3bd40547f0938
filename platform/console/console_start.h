// Starting the sysop's console: the presenter on the terminal and the console socket.
#pragma once

namespace tolven::platform {

// Starts the presenter chosen by DOOR_CONSOLE: "tty" the controlling terminal, "none" no
// terminal; unset, the controlling terminal only when standard input is that terminal. The
// presenter is started only where /dev/tty can be opened and is not the caller link. `callerFd` is the caller link's
// descriptor when known (-1 otherwise), so the presenter never takes the caller's terminal.
void StartConsole(int callerFd = -1);
// Offers the console on the socket of node `node` (DOOR_CONSOLE_DIR). When it cannot, says
// why as a diagnostic line (diagnostics.h) and the door runs without it.
void StartConsoleSocket(int node);

}  // namespace tolven::platform
