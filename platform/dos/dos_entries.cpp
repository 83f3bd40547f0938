// Directory entries: whether a name exists, deleting and renaming a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos/dos_internal.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform::dos {

bool FindFirst(std::string_view dosName) {
  const internal::LinuxPath target = internal::Translate(dosName);
  struct stat info {};
  return target.error == Error::Ok && sys::Lstat(target.path.c_str(), &info) == 0;
}

Error DeleteFile(std::string_view dosName) {
  const internal::LinuxPath target = internal::Translate(dosName);
  if (target.error != Error::Ok) return target.error;
  struct stat info {};
  if (sys::Lstat(target.path.c_str(), &info) != 0) return internal::ErrorFromErrno(errno, Error::AccessDenied);
  if (S_ISDIR(info.st_mode)) return Error::AccessDenied;
  if (sys::Unlink(target.path.c_str()) != 0) return internal::ErrorFromErrno(errno, Error::AccessDenied);
  return Error::Ok;
}

Error RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const internal::LinuxPath from = internal::Translate(fromDosName);
  if (from.error != Error::Ok) return from.error;
  const internal::LinuxPath to = internal::Translate(toDosName);
  if (to.error != Error::Ok) return to.error;
  if (sys::Rename(from.path.c_str(), to.path.c_str()) != 0) {
    return internal::ErrorFromErrno(errno, Error::AccessDenied);
  }
  return Error::Ok;
}

}  // namespace tolven::platform::dos
