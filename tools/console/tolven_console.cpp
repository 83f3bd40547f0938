// tolven-console: the sysop's view of the doors running now. Without an argument it lists
// them (node, caller, activity, minutes left, since when); `tolven-console N` attaches to
// node N's door in this terminal.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/socket_dir.h"
#include "tools/console/attach.h"
#include "tools/console/door_list.h"

int main(int argc, char** argv) {
  using namespace tolven;
  const std::vector<std::string> dirs = platform::ConsoleSocketDirs();
  if (dirs.empty()) {
    std::fprintf(stderr, "tolven-console: the console sockets are switched off (DOOR_CONSOLE_DIR=off)\n");
    return 1;
  }
  if (argc == 1) {
    std::vector<console::ListedDoor> doors;
    std::string looked;
    for (const std::string& dir : dirs) {
      for (console::ListedDoor& door : console::RunningDoors(dir)) doors.push_back(std::move(door));
      looked += (looked.empty() ? "" : ", ") + dir;
    }
    std::stable_sort(doors.begin(), doors.end(),
                     [](const console::ListedDoor& a, const console::ListedDoor& b) { return a.node < b.node; });
    if (doors.empty()) {
      std::printf("No door is running (%s).\n", looked.c_str());
      return 0;
    }
    std::fputs(console::DoorTable(doors).c_str(), stdout);
    return 0;
  }
  const std::string_view argument = argv[1];
  int node = 0;
  const auto [end, error] = std::from_chars(argument.data(), argument.data() + argument.size(), node);
  if (argc > 2 || error != std::errc{} || end != argument.data() + argument.size() || node < 0) {
    std::fprintf(stderr,
                 "usage: tolven-console [NODE]\n"
                 "  without NODE: list the doors running now; with NODE: attach to that node's door\n");
    return 2;
  }
  // The first directory that holds the node's socket; the first of all to report a miss.
  std::string path = platform::NodeSocketPath(dirs.front(), node);
  for (const std::string& dir : dirs) {
    struct stat info {};
    if (lstat(platform::NodeSocketPath(dir, node).c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
      path = platform::NodeSocketPath(dir, node);
      break;
    }
  }
  return console::Attach(node, path);
}
