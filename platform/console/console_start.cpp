#include "platform/console/console_start.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/diagnostics.h"
#include "platform/console/presenter_socket.h"
#include "platform/console/presenter_tty.h"

namespace tolven::platform {

void StartConsole(int callerFd) {
  if (ActivePresenter() != nullptr) return;
  const char* choice = std::getenv("DOOR_CONSOLE");
  if (choice == nullptr || *choice == '\0') {
    // Unset, the console goes where the sysop is: on the terminal the door was started from
    // by hand, or by a board running in the sysop's terminal. A door started by a board
    // process with its standard input elsewhere stays off that process's terminal.
    if (!StandardInputIsControllingTerminal()) return;
  } else if (std::string_view(choice) == "none") {
    return;
  }
  std::unique_ptr<Presenter> presenter = MakeTtyPresenter(callerFd);
  if (!presenter) return;
  SetPresenter(std::move(presenter));
  StopConsoleAtExit();
  RefreshConsole(true);
}

void StartConsoleSocket(int node) {
  if (ActiveSocketPresenter() != nullptr) return;
  std::string why;
  std::unique_ptr<SocketConsole> socket = SocketConsole::Open(node, why);
  if (!why.empty()) Diagnose("No console socket: " + why + "; the door runs without it.");
  if (!socket) return;
  SetSocketPresenter(std::move(socket));
  StopConsoleAtExit();
}

}  // namespace tolven::platform
