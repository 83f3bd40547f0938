// errno values as DOS error numbers: the one place where the two meet; and DOS errors as
// the run-time errors that end the program.
#include <cerrno>

#include "platform/dos/dos_internal.h"
#include "platform/dos/halt.h"

namespace tolven::platform::dos {

void RunError(Error error, const char* file, unsigned line) {
  internal::KeepFailureOfRunError();
  platform::RunError(ErrorNumber(error), file, line);
}

void OrRunError(Error error, const char* file, unsigned line) {
  if (error != Error::Ok) RunError(error, file, line);
}

namespace internal {

Error ErrorFromErrno(int err, Error otherwise) {
  switch (err) {
    case 0: return Error::Ok;
    case ENOENT: return Error::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Error::PathNotFound;
    case EMFILE:
    case ENFILE: return Error::TooManyOpenFiles;
    // A descriptor that is open but not for this direction fails as DOS does: access denied.
    case EBADF:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case EAGAIN:  // a conflicting lock: a sharing violation
      return Error::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Error::DiskWriteError;
    default: return otherwise;
  }
}

}  // namespace internal
}  // namespace tolven::platform::dos
