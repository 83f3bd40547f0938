// Directory entries: whether a name exists, deleting and renaming a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos_internal.h"

namespace tolven::platform::dos {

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
  if (S_ISDIR(info.st_mode)) return kAccessDenied;
  if (unlink(target.path.c_str()) != 0) return internal::ErrorFromErrno(errno, kAccessDenied);
  return kOk;
}

int RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const internal::LinuxPath from = internal::Translate(fromDosName);
  if (from.error != kOk) return from.error;
  const internal::LinuxPath to = internal::Translate(toDosName);
  if (to.error != kOk) return to.error;
  if (rename(from.path.c_str(), to.path.c_str()) != 0) return internal::ErrorFromErrno(errno, kAccessDenied);
  return kOk;
}

}  // namespace tolven::platform::dos
