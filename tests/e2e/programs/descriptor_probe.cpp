// A program for the door to start: writes the descriptors it was started with, one a line as
// "<number> <what it is>", into the file its argument names.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::vector<std::string> lines;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return 1;
  const int own = ::dirfd(fds);
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    lines.push_back(std::string(entry->d_name) + " " + (n > 0 ? std::string(target, n) : "?"));
  }
  ::closedir(fds);
  std::ofstream out(argv[1]);
  for (const std::string& line : lines) out << line << "\n";
  return 0;
}
