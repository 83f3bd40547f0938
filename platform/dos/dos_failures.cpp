// What a sysop needs to act on a failed file operation: the DOS path, the Linux path it stands
// for and the system's reason. Every failing operation records itself here; the door reports
// the record when it ends on the failure. CheckPath answers the same question beforehand,
// without touching the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/dos_internal.h"
#include "util/module_state.h"

namespace tolven::platform::dos {
namespace {

struct FailureState {
  FileFailure last;
  FileFailure runError;
};
util::ModuleState<FailureState> Failures;

std::string ParentOf(const std::string& linuxPath) {
  const std::size_t slash = linuxPath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : linuxPath.substr(0, slash);
}

// The errno text of faccessat, empty when the access is allowed.
std::string AccessProblem(const std::string& linuxPath, int mode) {
  if (faccessat(AT_FDCWD, linuxPath.c_str(), mode, AT_EACCESS) == 0) return {};
  return std::strerror(errno);
}

std::string DirectoryProblem(const std::string& dir) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0) return std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return std::strerror(ENOTDIR);
  if (std::string problem = AccessProblem(dir, W_OK | X_OK); !problem.empty())
    return "cannot create files in " + dir + ": " + problem;
  return {};
}

}  // namespace

namespace internal {

Error Failed(Error error, std::string_view dosName, std::string linuxPath, std::string reason) {
  Failures.last = {error, ExpandPath(dosName), std::move(linuxPath), std::move(reason)};
  return error;
}

Error FailedErrno(int err, Error otherwise, std::string_view dosName, std::string linuxPath) {
  return Failed(ErrorFromErrno(err, otherwise), dosName, std::move(linuxPath), std::strerror(err));
}

Error Failed(const LinuxPath& untranslated, std::string_view dosName) {
  return Failed(untranslated.error, dosName, untranslated.path, untranslated.reason);
}

void KeepFailureOfRunError() { Failures.runError = Failures.last; }

}  // namespace internal

const FileFailure& LastFileFailure() { return Failures.last; }

const FileFailure& RunErrorFailure() { return Failures.runError; }

std::string DescribePath(std::string_view dosPath, std::string_view linuxPath) {
  std::string text(dosPath);
  if (!linuxPath.empty()) {
    text += " = ";
    text += linuxPath;
  }
  return text;
}

std::string DescribeFailure(const FileFailure& failure) {
  return DescribePath(failure.dosPath, failure.linuxPath) + ": " + failure.reason;
}

PathCheck CheckPath(std::string_view dosName, PathUse use) {
  PathCheck check;
  check.dosPath = ExpandPath(dosName);
  const internal::LinuxPath target = internal::Translate(dosName);
  check.linuxPath = target.path;
  if (target.error != Error::Ok) {
    check.problem = target.reason;
    return check;
  }
  struct stat info {};
  check.exists = stat(target.path.c_str(), &info) == 0;
  const int missing = errno;
  switch (use) {
    case PathUse::Read:
    case PathUse::ReadWrite:
      if (!check.exists) {
        check.problem = std::strerror(missing);
      } else if (S_ISDIR(info.st_mode)) {
        check.problem = std::strerror(EISDIR);
      } else {
        check.problem = AccessProblem(target.path, use == PathUse::Read ? R_OK : R_OK | W_OK);
      }
      break;
    case PathUse::Append:
      if (check.exists) {
        check.problem = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : AccessProblem(target.path, W_OK);
      } else {
        check.problem = DirectoryProblem(ParentOf(target.path));
      }
      break;
    case PathUse::CreateInDir: check.problem = DirectoryProblem(target.path); break;
  }
  return check;
}

}  // namespace tolven::platform::dos
