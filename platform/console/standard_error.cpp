#include "platform/console/standard_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include "util/module_state.h"

namespace tolven::platform {
namespace {

struct CallerLinkState {
  int in = -1, out = -1;
};
util::ModuleState<CallerLinkState> CallerLink;

bool SameOpenFile(int a, int b) {
  struct stat first {
  }, second{};
  if (b < 0 || fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

void NoteCallerLink(int inFd, int outFd) {
  CallerLink.in = inFd;
  CallerLink.out = outFd;
}

bool StandardErrorIsCaller(int callerFd) {
  return SameOpenFile(STDERR_FILENO, callerFd) || SameOpenFile(STDERR_FILENO, CallerLink.in) ||
         SameOpenFile(STDERR_FILENO, CallerLink.out);
}

}  // namespace tolven::platform
