#include "platform/console/sysop_notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "util/module_state.h"

namespace tolven::platform {
namespace {

struct SysopNotesState {
  std::vector<std::string> held;
};
util::ModuleState<SysopNotesState> Notes;

bool SameOpenFile(int a, int b) {
  struct stat first {
  }, second{};
  if (b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

void NoteForSysop(std::string_view line, int callerFd) {
  if (SameOpenFile(STDERR_FILENO, callerFd)) return;
  Notes.held.emplace_back(line);
}

void WriteSysopNotes() {
  for (const std::string& line : Notes.held) std::fprintf(stderr, "tolven: %s\n", line.c_str());
  Notes.held.clear();
}

}  // namespace tolven::platform
