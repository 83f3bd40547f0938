// Directory entries: whether a name exists, and deleting a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_internal.h"

namespace tolven::platform::dos {

// True also for a symbolic link whose target is gone, since lstat looks at the link itself. A name
// that cannot be translated counts as absent.
bool FindFirst(std::string_view dosName) {
  const internal::LinuxPath target = internal::Translate(dosName);
  struct stat info {};
  return target.error == kOk && lstat(target.path.c_str(), &info) == 0;
}

int DeleteFile(std::string_view dosName) {
  const internal::LinuxPath target = internal::Translate(dosName);
  if (target.error != kOk) return target.error;
  struct stat info {};
  if (lstat(target.path.c_str(), &info) != 0) return internal::ErrorFromErrno(errno, kAccessDenied);
  // A link to a directory passes this test, and unlink then removes just the link.
  if (S_ISDIR(info.st_mode)) return kAccessDenied;
  if (unlink(target.path.c_str()) != 0) return internal::ErrorFromErrno(errno, kAccessDenied);
  return kOk;
}

}  // namespace tolven::platform::dos
