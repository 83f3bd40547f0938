#include "platform/console/sysop_notes.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/standard_error.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

struct SysopNotesState {
  std::vector<std::string> held;
};
util::ModuleState<SysopNotesState> Notes;

}  // namespace

void NoteForSysop(std::string_view line, int callerFd) {
  if (StandardErrorIsCaller(callerFd)) return;
  Notes.held.emplace_back(line);
}

void WriteSysopNotes() {
  // Each line begins with the program's own name: tolven's, or that of a door built on the kit.
  for (const std::string& line : Notes.held)
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
  Notes.held.clear();
}

}  // namespace tolven::platform
