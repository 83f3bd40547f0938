// errno values as DOS error numbers: the one place where the two meet.
#include <cerrno>

#include "platform/dos/dos_internal.h"

namespace tolven::platform::dos::internal {

int ErrorFromErrno(int err, int otherwise) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    // A descriptor that is open but not for this direction fails as DOS does: access denied.
    case EBADF:
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
    case EAGAIN:  // a conflicting lock: a sharing violation
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    default:
      return otherwise;
  }
}

}  // namespace tolven::platform::dos::internal
