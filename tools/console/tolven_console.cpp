// tolven-console: the sysop's view of the doors running now. Without an argument it lists
// them (node, caller, activity, minutes left, since when); `tolven-console N` attaches to
// node N's door in this terminal.
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/console/socket_dir.h"
#include "tools/console/attach.h"
#include "tools/console/door_list.h"

int main(int argc, char** argv) {
  using namespace tolven;
  const std::optional<std::string> dir = platform::ConsoleSocketDir();
  if (!dir) {
    std::fprintf(stderr, "tolven-console: the console sockets are switched off (DOOR_CONSOLE_DIR=off)\n");
    return 1;
  }
  if (argc == 1) {
    const auto doors = console::RunningDoors(*dir);
    if (doors.empty()) {
      std::printf("No door is running (%s).\n", dir->c_str());
      return 0;
    }
    std::fputs(console::DoorTable(doors).c_str(), stdout);
    return 0;
  }
  const std::string_view argument = argv[1];
  int node = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), node);
  if (argc > 2 || error != std::errc{} || end != argument.data() + argument.size() || node < 0) {
    std::fprintf(stderr, "usage: tolven-console [NODE]\n"
                         "  without NODE: list the doors running now; with NODE: attach to that node's door\n");
    return 2;
  }
  return console::Attach(node, platform::NodeSocketPath(*dir, node));
}
