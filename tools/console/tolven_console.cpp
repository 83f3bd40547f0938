// tolven-console: the sysop's view of the doors running now. Without a node it lists them
// (node, caller, activity, minutes left, since when; run by root, every user's, with the
// user); `tolven-console [-u USER] N` attaches to node N's door in this terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/curses_grid.h"
#include "platform/console/socket_dir.h"
#include "tools/console/attach.h"
#include "tools/console/door_dirs.h"
#include "tools/console/door_list.h"
#include "tools/console/shown_text.h"
#include "util/whole_number.h"

namespace {

using namespace tolven;
using console::DoorDir;

constexpr const char* kUsage =
    "usage: tolven-console [-u USER] [NODE]\n"
    "  without NODE: list the doors running now; with NODE: attach to that node's door\n"
    "  -u USER: only the doors of USER (a name or a number), for root\n";

struct Arguments {
  std::optional<uid_t> user;
  std::optional<int> node;
};

// A repeated -u replaces the one before it, while a second node ends in the usage text. "-u" as
// the last argument has no value to take and is tried as a node number instead. Nothing returned
// means the message is already on stderr, so the caller only has to exit.
std::optional<Arguments> Parse(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "-u" && i + 1 < argc) {
      // Stepping past the value keeps it from being read as a node, and leaves argv[i] on the name
      // for the message below.
      arguments.user = console::UserId(argv[++i]);
      if (!arguments.user) {
        std::fprintf(stderr, "tolven-console: no user %s\n", argv[i]);
        return std::nullopt;
      }
      continue;
    }
    const std::optional<int> node = util::WholeNumber(argument, 0);
    if (arguments.node || !node) {
      std::fputs(kUsage, stderr);
      return std::nullopt;
    }
    arguments.node = *node;
  }
  return arguments;
}

// The directories to look in that may be trusted; each refused one is told with its reason.
std::vector<DoorDir> TrustedDirs(const console::DoorSearch& search, std::optional<uid_t> user) {
  std::vector<DoorDir> trusted;
  for (const DoorDir& dir : search.dirs) {
    // Passed over before the check, so with -u no refusals are told about other users'
    // directories.
    if (user && dir.owner != *user) continue;
    bool missing = false;
    const std::string problem = console::DirProblem(dir, missing);
    // Tested ahead of `problem`: a directory that isn't there is no refusal and gets no message.
    if (missing) continue;
    if (!problem.empty()) {
      std::fprintf(stderr, "tolven-console: refused %s: %s\n", dir.path.c_str(), problem.c_str());
      continue;
    }
    trusted.push_back(dir);
  }
  return trusted;
}

std::string Looked(const console::DoorSearch& search) {
  std::string looked = "looked in " + search.looked;
  if (!search.elsewhere.empty()) {
    looked += "; a door started without XDG_RUNTIME_DIR is found with DOOR_CONSOLE_DIR=" + search.elsewhere;
  }
  return looked;
}

// Gathers the doors of the trusted directories into one table. Refusals go to stderr, so they stay
// out of piped output; finding no door is still a success, exit code 0.
int List(const console::DoorSearch& search, std::optional<uid_t> user, bool utf8) {
  std::vector<console::ListedDoor> doors;
  for (const DoorDir& dir : TrustedDirs(search, user)) {
    std::vector<std::string> problems;
    for (console::ListedDoor& door : console::RunningDoors(dir, problems)) doors.push_back(std::move(door));
    for (const std::string& problem : problems) std::fprintf(stderr, "tolven-console: refused %s\n", problem.c_str());
  }
  // Doors arrive sorted by node within one directory only. Across directories, node 1 of user 1000
  // comes before node 1 of user 1001, then node 2 of either.
  std::stable_sort(doors.begin(), doors.end(), [](const console::ListedDoor& a, const console::ListedDoor& b) {
    return a.node != b.node ? a.node < b.node : a.owner < b.owner;
  });
  if (doors.empty()) {
    std::printf("No door is running (%s).\n", Looked(search).c_str());
    return 0;
  }
  std::fputs(console::DoorTable(doors, search.everyUser, utf8).c_str(), stdout);
  return 0;
}

// Keeps the link beside the door that was probed on it, so the chosen door is attached on that
// same connection.
struct Candidate {
  console::ListedDoor door;
  std::unique_ptr<console::DoorLink> link;
};

// The node's door in each trusted directory that answers; a socket nothing answers on is
// passed over for the next directory.
int AttachTo(int node, const console::DoorSearch& search, std::optional<uid_t> user, bool utf8) {
  std::vector<Candidate> found;
  std::string refusal;
  for (const DoorDir& dir : TrustedDirs(search, user)) {
    const std::string path = platform::NodeSocketPath(dir.path, node);
    struct stat info {};
    // lstat looks at the entry itself and doesn't follow a symbolic link. Without an entry the
    // next directory is tried, with no message.
    if (lstat(path.c_str(), &info) != 0) continue;
    std::unique_ptr<console::DoorLink> link;
    std::string problem;
    auto door = console::ProbeDoor(dir, node, path, link, problem);
    if (!problem.empty()) std::fprintf(stderr, "tolven-console: refused %s: %s\n", path.c_str(), problem.c_str());
    if (!door) continue;
    if (!door->info) {
      // A door that refused is no candidate. The first refusal is kept, and shown only if no
      // directory yields a door to attach to.
      if (refusal.empty()) refusal = door->refusal;
      continue;
    }
    found.push_back({std::move(*door), std::move(link)});
  }
  if (found.empty()) {
    if (!refusal.empty()) {
      std::fprintf(stderr, "tolven-console: node %d: %s\n", node, console::ShownText(refusal, utf8).c_str());
    } else {
      std::fprintf(stderr, "tolven-console: no door is running on node %d (%s)\n", node, Looked(search).c_str());
    }
    return 1;
  }
  if (found.size() > 1) {
    std::string users;
    for (const Candidate& candidate : found) {
      users += (users.empty() ? "" : ", ") + console::UserName(candidate.door.owner);
    }
    std::fprintf(stderr, "tolven-console: node %d runs a door of each of %s: choose one with -u USER\n", node,
                 users.c_str());
    return 1;
  }
  return console::Attach(node, *found.front().link);
}

}  // namespace

// Exit code 2 stands for bad arguments, 1 for sockets switched off or no single door to attach to,
// 0 for a listing; once attached, the code is what Attach returns.
int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = Parse(argc, argv);
  if (!arguments) return 2;
  const console::DoorSearch search = console::FindDoorDirs();
  if (search.switchedOff) {
    std::fprintf(stderr, "tolven-console: the console sockets are switched off (DOOR_CONSOLE_DIR=off)\n");
    return 1;
  }
  const bool utf8 = platform::LocaleIsUtf8();
  if (!arguments->node) return List(search, arguments->user, utf8);
  return AttachTo(*arguments->node, search, arguments->user, utf8);
}
