// Shared by the DOS service files: errno to DOS error numbers, path translation with the
// reason of a failure, and opening a descriptor with a DOS sharing mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace tolven::platform::dos::internal {

// The DOS error for an errno value; `otherwise` for failures DOS has no closer number for
// (a disk read or write error, as the operation goes).
Error ErrorFromErrno(int err, Error otherwise);

struct LinuxPath {
  std::string path;         // on a failure, as far as it could be told (empty for an unmapped drive)
  Error error = Error::Ok;  // PathNotFound for an unmapped drive or a missing directory on the way
  std::string reason;       // why it failed, for the sysop
};
LinuxPath Translate(std::string_view dosPath, const EnvLookup& env, std::string_view currentDir);
// With the process's environment and current directory.
LinuxPath Translate(std::string_view dosPath);

// Creating never follows a symlink at the name: CreateEmpty refuses one, CreateIfMissing
// opens an existing file (symlinked or not) but creates only where nothing is, CreateNew
// fails when the name exists at all.
enum class OpenAction { Existing, CreateEmpty, CreateIfMissing, CreateNew };
// Opens a DOS path for O_RDONLY, O_WRONLY or O_RDWR (O_APPEND may be added). `sharing` is the sharing part of the DOS
// mode byte (0 compatibility, 10h exclusive, 20h deny write, 30h deny read, 40h shared).
// The descriptor, or the DOS error; a failure is recorded (LastFileFailure). On success
// *linuxPath, when given, is the file's Linux path.
Result<int> OpenDescriptor(std::string_view dosName, int access, std::uint8_t sharing, OpenAction action,
                           std::string* linuxPath = nullptr);

// Records a failed operation on `dosName` (LastFileFailure) and returns `error`.
Error Failed(Error error, std::string_view dosName, std::string linuxPath, std::string reason);
// The same for a failed system call: its errno as the reason, the DOS error from it.
Error FailedErrno(int err, Error otherwise, std::string_view dosName, std::string linuxPath);
Error Failed(const LinuxPath& untranslated, std::string_view dosName);
// Keeps LastFileFailure as the failure behind the run-time error about to end the program.
void KeepFailureOfRunError();

// Writes all of `size` bytes.
Error WriteAll(int fd, const void* data, std::size_t size);
// Closes a descriptor; a failure reported by the close is a disk write error or closer.
Error CloseDescriptor(int fd);

}  // namespace tolven::platform::dos::internal
