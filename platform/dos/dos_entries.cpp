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
  if (target.error != Error::Ok) return internal::Failed(target, dosName);
  const auto failed = [&](int err) { return internal::FailedErrno(err, Error::AccessDenied, dosName, target.path); };
  struct stat info {};
  if (sys::Lstat(target.path.c_str(), &info) != 0) return failed(errno);
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  if (sys::Unlink(target.path.c_str()) != 0) return failed(errno);
  return Error::Ok;
}

Error RenameFile(std::string_view fromDosName, std::string_view toDosName) {
  const internal::LinuxPath from = internal::Translate(fromDosName);
  if (from.error != Error::Ok) return internal::Failed(from, fromDosName);
  const internal::LinuxPath to = internal::Translate(toDosName);
  if (to.error != Error::Ok) return internal::Failed(to, toDosName);
  if (sys::RetryOnInterrupt([&] { return sys::Rename(from.path.c_str(), to.path.c_str()); }) != 0) {
    return internal::FailedErrno(errno, Error::AccessDenied, toDosName, to.path);
  }
  return Error::Ok;
}

}  // namespace tolven::platform::dos
