#include "platform/console/socket_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tolven::platform {

std::optional<std::string> ConsoleSocketDir() {
  if (const char* chosen = std::getenv("DOOR_CONSOLE_DIR"); chosen != nullptr && *chosen != '\0') {
    if (std::string_view(chosen) == "off") return std::nullopt;
    return chosen;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/tolven";
  }
  return "/tmp/tolven-" + std::to_string(geteuid());
}

std::string NodeSocketPath(const std::string& dir, int node) { return dir + "/node" + std::to_string(node) + ".sock"; }

std::string PrepareConsoleSocketDir(const std::string& dir) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create " + dir + ": " + std::strerror(errno);
  }
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0) return "cannot examine " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return dir + " is not a directory";
  if (info.st_uid != geteuid()) {
    return dir + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
  }
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return dir + " is open to other users (mode " + mode + "; it must be 0700)";
  }
  return {};
}

}  // namespace tolven::platform
