/*
 * Decides where door sockets may be and compares directory, socket and answering process with the
 * user expected to own them. FindDoorDirs chooses the candidates from the environment and the
 * effective user, and pairs each path with that owner. DirProblem and SocketProblem look at the
 * file system before a connection exists, while PeerProblem needs the connected socket. Each of
 * the three returns a phrase for a message, or an empty string when it has no objection.
 */
#include "tools/console/door_dirs.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "util/whole_number.h"

namespace tolven::console {
namespace {

std::optional<uid_t> Number(std::string_view digits) { return util::WholeNumber<uid_t>(digits); }

// A variable that is set but empty counts as not set.
const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// The entries of `dir` whose name is `prefix` and a number, with that number, in order.
std::vector<std::pair<uid_t, std::string>> NumberedEntries(const std::string& dir, std::string_view prefix) {
  std::vector<std::pair<uid_t, std::string>> found;
  DIR* entries = opendir(dir.c_str());
  if (entries == nullptr) return found;
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    // With the prefix "tolven-", "tolven-1000" gives 1000 and "tolven-1000x" is skipped. The name
    // is copied because the next readdir may overwrite the entry.
    if (const auto uid = Number(name.substr(prefix.size()))) found.emplace_back(*uid, std::string(name));
  }
  closedir(entries);
  // Pairs sort by their number first, so 999 comes before 1000, which sorting by name would
  // reverse.
  std::sort(found.begin(), found.end());
  return found;
}

std::string ModeText(mode_t mode) {
  // The mask leaves at most four octal digits, which fit with the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// A user as a message names one: "bbs (uid 1000)", or the bare number without a name.
std::string Owned(uid_t uid) {
  const std::string name = UserName(uid), number = std::to_string(uid);
  // UserName falls back to the number, so equal texts mean that no name was found.
  return name == number ? number : name + " (uid " + number + ")";
}

}  // namespace

std::string UserName(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // A failed lookup, an unknown user and a record too large for the buffer all end in the bare
  // number.
  if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

// The name is tried first, so an account whose name is all digits wins over the user with that
// number.
std::optional<uid_t> UserId(const std::string& user) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwnam_r(user.c_str(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_uid;
  return Number(user);
}

DoorSearch FindDoorDirs() {
  DoorSearch search;
  const uid_t self = geteuid();
  if (const char* chosen = Environment("DOOR_CONSOLE_DIR")) {
    if (std::string_view(chosen) == "off") {
      search.switchedOff = true;
      return search;
    }
    struct stat info {};
    // Root expects the owner of the entry itself, since lstat does not follow a symbolic link. If
    // the entry cannot be examined, the expected owner stays root.
    const uid_t owner = self == 0 && lstat(chosen, &info) == 0 ? info.st_uid : self;
    search.dirs.push_back({chosen, owner});
    search.looked = chosen;
    return search;
  }
  const char* runtime = Environment("XDG_RUNTIME_DIR");
  if (self != 0) {
    const std::string own = runtime ? std::string(runtime) + "/tolven" : "/tmp/tolven-" + std::to_string(self);
    search.dirs.push_back({own, self});
    search.looked = own;
    // A door without XDG_RUNTIME_DIR (as under a board's daemon) takes /tmp/tolven-<uid>.
    if (runtime) search.elsewhere = "/tmp/tolven-" + std::to_string(self);
    return search;
  }
  search.everyUser = true;
  for (const auto& [uid, name] : NumberedEntries("/tmp", "tolven-")) search.dirs.push_back({"/tmp/" + name, uid});
  // With an empty prefix the whole name must be a number, which also drops "." and "..".
  for (const auto& [uid, name] : NumberedEntries("/run/user", "")) {
    search.dirs.push_back({"/run/user/" + name + "/tolven", uid});
  }
  if (runtime) {
    const std::string own = std::string(runtime) + "/tolven";
    // Root's own runtime directory may already be in the list, as /run/user/0 is after the scan;
    // adding it again would list its doors twice.
    const bool listed =
        std::any_of(search.dirs.begin(), search.dirs.end(), [&](const DoorDir& d) { return d.path == own; });
    if (!listed) search.dirs.push_back({own, 0});
  }
  search.looked = "/tmp/tolven-<uid> and /run/user/<uid>/tolven of every user";
  if (runtime) search.looked += ", " + std::string(runtime) + "/tolven";
  return search;
}

std::string DirProblem(const DoorDir& dir, bool& missing) {
  missing = false;
  struct stat info {};
  // lstat looks at a symbolic link itself, so a link to a directory is reported as no directory.
  if (lstat(dir.path.c_str(), &info) != 0) {
    // ENOTDIR means that a part of the path before the last is no directory, so nothing can be
    // there either. The result is empty in this case as well, so a caller has to look at `missing`
    // too.
    missing = errno == ENOENT || errno == ENOTDIR;
    return missing ? std::string() : std::string("cannot examine it: ") + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return "it is no directory";
  if (info.st_uid != dir.owner) {
    return "it belongs to " + Owned(info.st_uid) + ", not to " + Owned(dir.owner);
  }
  // 077 covers the bits of the group and of others: 0750 leaves 050 and is refused, 0700 leaves 0.
  if ((info.st_mode & 077) != 0)
    return "it is open to other users (mode " + ModeText(info.st_mode) + "; it must be 0700)";
  return {};
}

std::string SocketProblem(const DoorDir& dir, const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return "it is no socket";
  if (info.st_uid != dir.owner) return "the socket belongs to " + Owned(info.st_uid) + ", not to " + Owned(dir.owner);
  return {};
}

std::string PeerProblem(const DoorDir& dir, int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies the peer's user id, so the answer does not depend on anything the door
  // sends.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return "who answers there cannot be told";
  if (peer.uid != dir.owner)
    return "the door answering there runs as " + Owned(peer.uid) + ", not as " + Owned(dir.owner);
  return {};
}

}  // namespace tolven::console
