/*
 * Finds running doors by connecting to the node sockets in a directory and formats them as a
 * table. RunningDoors goes through the names and hands each node to ProbeDoor, which accepts a
 * door only when the ownership checks pass and its first message is an info or a refusal. A failed
 * ownership check is reported as a problem; a socket without a usable answer is left out silently.
 * DoorTable relies on an entry without info being a refusal.
 */
#include "tools/console/door_list.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/console/socket_dir.h"
#include "tools/console/shown_text.h"
#include "util/whole_number.h"

namespace tolven::console {
namespace {

using namespace std::chrono_literals;

std::optional<int> NodeOfSocketName(std::string_view name) {
  constexpr std::string_view kPrefix = "node", kSuffix = ".sock";
  // The <= demands at least one character between prefix and suffix, so "node.sock" is refused.
  // "node12.sock" has 11 characters, and 11 - 4 - 5 leaves the 2 digits "12".
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  return util::WholeNumber<int>(digits);
}

std::string Since(std::time_t since) {
  tm local{};
  localtime_r(&since, &local);
  char text[32];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace

// On success `link` holds the open connection with its first message already taken. When nothing
// is returned, an empty `problem` means that there is nothing to report.
std::optional<ListedDoor> ProbeDoor(const DoorDir& dir, int node, const std::string& path,
                                    std::unique_ptr<DoorLink>& link, std::string& problem) {
  // The check has to come before connecting; the assignment also clears any text left in
  // `problem`.
  if (problem = SocketProblem(dir, path); !problem.empty()) return std::nullopt;
  link = std::make_unique<DoorLink>(path);
  if (link->Fd() < 0) return std::nullopt;  // a socket left behind by a door that is gone
  if (problem = PeerProblem(dir, link->Fd()); !problem.empty()) return std::nullopt;
  // The limit keeps a door that accepts but does not answer from holding up the whole list.
  const auto first = link->Next(2s);
  if (!first) return std::nullopt;
  ListedDoor door{.node = node, .path = path, .owner = dir.owner, .info = std::nullopt, .refusal = {}};
  if (first->type == platform::wire::Type::Refused) {
    door.refusal = first->payload;
  } else if (first->type == platform::wire::Type::Info) {
    door.info = platform::wire::DecodeInfo(first->payload);
    if (!door.info) return std::nullopt;
  } else {
    return std::nullopt;
  }
  return door;
}

std::vector<ListedDoor> RunningDoors(const DoorDir& dir, std::vector<std::string>& problems) {
  std::vector<ListedDoor> doors;
  DIR* entries = opendir(dir.path.c_str());
  if (entries == nullptr) return doors;
  while (const dirent* entry = readdir(entries)) {
    const std::optional<int> node = NodeOfSocketName(entry->d_name);
    if (!node) continue;
    const std::string path = platform::NodeSocketPath(dir.path, *node);
    // Local to the pass, so each door's connection is closed before the next one is probed.
    std::unique_ptr<DoorLink> link;
    std::string problem;
    if (auto door = ProbeDoor(dir, *node, path, link, problem)) doors.push_back(std::move(*door));
    if (!problem.empty()) problems.push_back(path + ": " + problem);
  }
  closedir(entries);
  // readdir gives the entries in no particular order.
  std::sort(doors.begin(), doors.end(), [](const ListedDoor& a, const ListedDoor& b) { return a.node < b.node; });
  return doors;
}

std::string DoorTable(const std::vector<ListedDoor>& doors, bool withUser, bool utf8) {
  std::string table;
  char line[256];
  std::snprintf(line, sizeof line, "%-5s %-24s %-40s %5s  %-5s", "Node", "Caller", "Activity", "Left", "Since");
  table += line;
  table += withUser ? "  User\n" : "\n";
  for (const ListedDoor& door : doors) {
    std::snprintf(line, sizeof line, "%-5d ", door.node);
    table += line;
    if (!door.info) {
      // A refused door has no columns to fill, so the text of its refusal takes their place after
      // the node.
      table += ShownText(door.refusal, utf8);
    } else {
      // Joined as strings because a width in snprintf counts bytes, and a UTF-8 character can take
      // several, which would shift the columns.
      table += ShownText(door.info->caller, utf8, 24) + ' ' + ShownText(door.info->activity, utf8, 40);
      std::snprintf(line, sizeof line, " %5d  %-5s", door.info->minutesLeft, Since(door.info->since).c_str());
      table += line;
      if (withUser) table += "  " + ShownText(UserName(door.owner), utf8);
    }
    table += '\n';
  }
  return table;
}

}  // namespace tolven::console
