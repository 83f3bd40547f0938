#include "platform/console/sysop_notes.h"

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
  for (const std::string& line : Notes.held) std::fprintf(stderr, "tolven: %s\n", line.c_str());
  Notes.held.clear();
}

}  // namespace tolven::platform
