#include "tools/console/door_list.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "tools/console/door_link.h"

namespace tolven::console {
namespace {

using namespace std::chrono_literals;

std::optional<int> NodeOfSocketName(std::string_view name) {
  constexpr std::string_view kPrefix = "node", kSuffix = ".sock";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  int node = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), node);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return node;
}

std::string Since(std::time_t since) {
  tm local{};
  localtime_r(&since, &local);
  char text[32];
  std::strftime(text, sizeof text, "%H:%M", &local);
  return text;
}

}  // namespace

std::vector<ListedDoor> RunningDoors(const std::string& dir) {
  std::vector<ListedDoor> doors;
  DIR* entries = opendir(dir.c_str());
  if (entries == nullptr) return doors;
  while (const dirent* entry = readdir(entries)) {
    const std::optional<int> node = NodeOfSocketName(entry->d_name);
    if (!node) continue;
    ListedDoor door;
    door.node = *node;
    door.path = dir + "/" + entry->d_name;
    DoorLink link(door.path);
    if (link.Fd() < 0) continue;  // a socket left behind by a door that is gone
    const auto first = link.Next(2s);
    if (!first) continue;
    if (first->type == platform::wire::Type::Refused) {
      door.refusal = first->payload;
    } else if (first->type == platform::wire::Type::Info) {
      door.info = platform::wire::DecodeInfo(first->payload);
      if (!door.info) continue;
    } else {
      continue;
    }
    doors.push_back(std::move(door));
  }
  closedir(entries);
  std::sort(doors.begin(), doors.end(), [](const ListedDoor& a, const ListedDoor& b) { return a.node < b.node; });
  return doors;
}

std::string DoorTable(const std::vector<ListedDoor>& doors) {
  std::string table;
  char line[256];
  std::snprintf(line, sizeof line, "%-5s %-24s %-40s %5s  %s\n", "Node", "Caller", "Activity", "Left", "Since");
  table += line;
  for (const ListedDoor& door : doors) {
    if (!door.info) {
      std::snprintf(line, sizeof line, "%-5d %s\n", door.node, door.refusal.c_str());
    } else {
      std::snprintf(line, sizeof line, "%-5d %-24.24s %-40.40s %5d  %s\n", door.node, door.info->caller.c_str(),
                    door.info->activity.c_str(), door.info->minutesLeft, Since(door.info->since).c_str());
    }
    table += line;
  }
  return table;
}

}  // namespace tolven::console
