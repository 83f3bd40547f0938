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
  std::string path;
  Error error = Error::Ok;  // PathNotFound for an unmapped drive or a missing directory on the way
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
// The descriptor, or the DOS error.
Result<int> OpenDescriptor(std::string_view dosName, int access, std::uint8_t sharing, OpenAction action);

// Writes all of `size` bytes.
Error WriteAll(int fd, const void* data, std::size_t size);
// Closes a descriptor; a failure reported by the close is a disk write error or closer.
Error CloseDescriptor(int fd);

}  // namespace tolven::platform::dos::internal
