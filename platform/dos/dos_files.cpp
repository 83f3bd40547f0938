// Opening with DOS sharing modes, and the binary record file.
//
// Sharing is emulated with open-file-description locks over the whole file, taken without
// waiting, so that other nodes (other processes) see the same refusals as under SHARE:
//   exclusive (10h) and deny read (30h)  a write lock: no other opener may read or write;
//   deny write (20h)                     a read lock: other readers that deny writing coexist;
//   shared (40h)                         no lock, but the open is refused when another holds
//                                        the file against what it wants: writing against any
//                                        lock, reading against an exclusive one;
//   compatibility (0)                    no lock and no check. It is the mode of programs that
//                                        do not share, and DOS without SHARE never refused it;
//                                        refusing it would turn another node's brief read of a
//                                        file into a run-time error here.
// A lock needs a descriptor open for its direction: a read-only exclusive open holds a read
// lock and a write-only deny-write open a write lock, the nearest the descriptor allows.
// Creating a file checks like a shared write before emptying it, so that a file another
// process holds is never cut to nothing under it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/dos/dos_internal.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform::dos {
namespace internal {
namespace {

constexpr std::uint8_t kSharingCompat = 0x00;
constexpr std::uint8_t kSharingExclusive = 0x10;
constexpr std::uint8_t kSharingDenyWrite = 0x20;
constexpr std::uint8_t kSharingDenyRead = 0x30;
constexpr std::uint8_t kSharingDenyNone = 0x40;

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// A file system without locks cannot share; the open then goes ahead as without SHARE.
bool LocksUnsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP; }

Error TakeLock(int fd, short type) {
  flock lock = WholeFile(type);
  if (sys::Fcntl(fd, F_OFD_SETLK, &lock) == 0 || LocksUnsupported(errno)) return Error::Ok;
  return ErrorFromErrno(errno, Error::AccessDenied);
}

// Whether another open of the file holds a lock that conflicts with `type`.
Error CheckNoConflict(int fd, short type) {
  flock lock = WholeFile(type);
  if (sys::Fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    return LocksUnsupported(errno) ? Error::Ok : ErrorFromErrno(errno, Error::AccessDenied);
  }
  return lock.l_type == F_UNLCK ? Error::Ok : Error::AccessDenied;
}

Error ApplySharing(int fd, int access, std::uint8_t sharing) {
  access &= O_ACCMODE;
  const bool reads = access != O_WRONLY;
  const bool writes = access != O_RDONLY;
  switch (sharing & 0x70) {
    case kSharingCompat: return Error::Ok;
    case kSharingExclusive:
    case kSharingDenyRead: return TakeLock(fd, writes ? F_WRLCK : F_RDLCK);
    case kSharingDenyWrite: return TakeLock(fd, reads ? F_RDLCK : F_WRLCK);
    case kSharingDenyNone: return CheckNoConflict(fd, writes ? F_WRLCK : F_RDLCK);
    default: return Error::InvalidAccessCode;
  }
}

}  // namespace

namespace {

// Opens an existing file, or creates it when it is missing. Creation never follows a symlink
// (O_EXCL), so a dangling symlink is no way to make the door create a file elsewhere; an
// existing file, symlinked or not, is opened as it is.
int OpenOrCreate(const char* path, int flags) {
  int opened = -1;
  for (int attempt = 0; attempt < 2 && opened < 0; ++attempt) {
    opened = sys::RetryOnInterrupt([&] { return sys::Open(path, flags); });
    if (opened >= 0 || errno != ENOENT) break;
    opened = sys::RetryOnInterrupt([&] { return sys::Open(path, flags | O_CREAT | O_EXCL, 0666); });
    if (opened < 0 && errno != EEXIST) break;  // EEXIST: made meanwhile, or a symlink
  }
  return opened;
}

int OpenPath(const char* path, int flags, OpenAction action) {
  switch (action) {
    case OpenAction::Existing: return sys::RetryOnInterrupt([&] { return sys::Open(path, flags); });
    case OpenAction::CreateEmpty:
      return sys::RetryOnInterrupt([&] { return sys::Open(path, flags | O_CREAT | O_NOFOLLOW, 0666); });
    case OpenAction::CreateIfMissing: return OpenOrCreate(path, flags);
    case OpenAction::CreateNew:
      return sys::RetryOnInterrupt([&] { return sys::Open(path, flags | O_CREAT | O_EXCL, 0666); });
  }
  return -1;
}

}  // namespace

// The open itself never waits: O_NONBLOCK lets a FIFO or a device open at once, and anything
// but a regular file is then refused, as DOS refuses a directory.
Result<int> OpenDescriptor(std::string_view dosName, int access, std::uint8_t sharing, OpenAction action,
                           std::string* linuxPath) {
  const LinuxPath target = Translate(dosName);
  if (target.error != Error::Ok) return {Failed(target, dosName), -1};
  const int flags = access | O_CLOEXEC | O_NONBLOCK;
  const int opened = OpenPath(target.path.c_str(), flags, action);
  if (opened < 0) {
    const int err = errno;
    return {Failed(err == ELOOP ? Error::AccessDenied : ErrorFromErrno(err, Error::AccessDenied), dosName, target.path,
                   std::strerror(err)),
            -1};
  }

  // err stays 0 for a refusal that no system call reported: a sharing conflict.
  struct stat info {};
  int err = 0;
  Error error = Error::Ok;
  const auto failedCall = [&] {
    err = errno;
    error = ErrorFromErrno(err, Error::AccessDenied);
  };
  if (sys::Fstat(opened, &info) != 0) {
    failedCall();
  } else if (!S_ISREG(info.st_mode)) {
    err = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
    error = Error::AccessDenied;
  }
  if (error == Error::Ok && sys::Fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) failedCall();
  if (error == Error::Ok) error = ApplySharing(opened, access, sharing);
  if (error == Error::Ok && action == OpenAction::CreateEmpty) {
    error = CheckNoConflict(opened, F_WRLCK);
    if (error == Error::Ok && sys::Ftruncate(opened, 0) != 0) failedCall();
  }
  if (error != Error::Ok) {
    sys::Close(opened);
    const std::string reason = err == ENXIO ? "not a regular file"
                               : err != 0   ? std::strerror(err)
                                            : "the file is in use by another program";
    return {Failed(error, dosName, target.path, reason), -1};
  }
  if (linuxPath != nullptr) *linuxPath = target.path;
  return {Error::Ok, opened};
}

Error WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = sys::RetryOnInterrupt([&] { return sys::Write(fd, bytes, size); });
    if (written < 0) return ErrorFromErrno(errno, Error::DiskWriteError);
    if (written == 0) {
      errno = ENOSPC;  // a regular file takes no bytes only when its disk has no room
      return Error::DiskWriteError;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return Error::Ok;
}

// Linux releases the descriptor even when close reports EINTR; there is nothing to retry.
Error CloseDescriptor(int fd) {
  if (sys::Close(fd) != 0 && errno != EINTR) return ErrorFromErrno(errno, Error::DiskWriteError);
  return Error::Ok;
}

}  // namespace internal

namespace {

// Reads until `size` bytes are in or the file ends; the count read.
Result<std::size_t> ReadFully(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(fd, bytes + got, size - got); });
    if (n < 0) return {internal::ErrorFromErrno(errno, Error::DiskReadError), got};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {Error::Ok, got};
}

int AccessOf(std::uint8_t mode) {
  switch (mode & 0x07) {
    case 0: return O_RDONLY;
    case 1: return O_WRONLY;
    case 2: return O_RDWR;
    default: return -1;
  }
}

}  // namespace

File::~File() { static_cast<void>(Close()); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      recordSize_(other.recordSize_),
      dosName_(std::move(other.dosName_)),
      linuxPath_(std::move(other.linuxPath_)),
      offset_(other.offset_),
      knownLength_(other.knownLength_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    static_cast<void>(Close());
    fd_ = std::exchange(other.fd_, -1);
    recordSize_ = other.recordSize_;
    dosName_ = std::move(other.dosName_);
    linuxPath_ = std::move(other.linuxPath_);
    offset_ = other.offset_;
    knownLength_ = other.knownLength_;
  }
  return *this;
}

Error File::Failed(int err, Error otherwise) const {
  return internal::FailedErrno(err, otherwise, dosName_, linuxPath_);
}

Error File::Opened(const Result<int>& opened) {
  fd_ = opened.value;
  offset_ = 0;
  knownLength_ = 0;
  return opened.error;
}

Error File::LearnLength() const {
  struct stat info {};
  if (sys::Fstat(fd_, &info) != 0) return Failed(errno, Error::DiskReadError);
  knownLength_ = info.st_size;
  return Error::Ok;
}

// After a failed read or write the descriptor's offset is wherever the kernel left it.
void File::RelearnOffset() {
  const off_t offset = sys::Lseek(fd_, 0, SEEK_CUR);
  if (offset >= 0) offset_ = offset;
}

Error File::Open(std::string_view dosName, std::uint8_t mode, std::uint16_t recordSize) {
  static_cast<void>(Close());
  recordSize_ = std::max<std::uint16_t>(recordSize, 1);
  const int access = AccessOf(mode);
  if (access < 0) return internal::Failed(Error::InvalidAccessCode, dosName, {}, "invalid open mode");
  dosName_ = dosName;
  return Opened(internal::OpenDescriptor(dosName, access, mode & 0x70, internal::OpenAction::Existing, &linuxPath_));
}

Error File::Create(std::string_view dosName, std::uint16_t recordSize) { return CreateAs(dosName, recordSize, false); }

Error File::CreateNew(std::string_view dosName, std::uint16_t recordSize) {
  return CreateAs(dosName, recordSize, true);
}

Error File::CreateAs(std::string_view dosName, std::uint16_t recordSize, bool mustBeNew) {
  static_cast<void>(Close());
  recordSize_ = std::max<std::uint16_t>(recordSize, 1);
  dosName_ = dosName;
  const internal::OpenAction action = mustBeNew ? internal::OpenAction::CreateNew : internal::OpenAction::CreateEmpty;
  return Opened(internal::OpenDescriptor(dosName, O_RDWR, 0, action, &linuxPath_));
}

// Only the whole records that lie before the end are read, so the bytes of a short final
// record stay where they are and the buffer beyond the whole records is untouched. The file's
// length is asked for only when the length last seen holds fewer records than wanted, so a
// sequential read makes one system call a read.
Result<std::size_t> File::Read(void* buffer, std::size_t records) {
  if (fd_ < 0) return {Error::FileNotOpen, 0};
  const auto recordsLeft = [this] {
    return knownLength_ > offset_ ? static_cast<std::size_t>((knownLength_ - offset_) / recordSize_) : 0;
  };
  if (recordsLeft() < records) {
    if (const Error error = LearnLength(); error != Error::Ok) return {error, 0};
  }
  const std::size_t wanted = std::min(records, recordsLeft());
  const Result<std::size_t> got = ReadFully(fd_, buffer, wanted * recordSize_);
  if (!got.Ok()) {
    const Error error = Failed(errno, Error::DiskReadError);
    RelearnOffset();
    return {error, 0};
  }
  offset_ += static_cast<off_t>(got.value);
  // The file was cut while it was read: the part of a record goes back.
  if (const std::size_t part = got.value % recordSize_; part != 0) {
    if (sys::Lseek(fd_, -static_cast<off_t>(part), SEEK_CUR) >= 0) offset_ -= static_cast<off_t>(part);
  }
  return {Error::Ok, got.value / recordSize_};
}

Result<std::size_t> File::ReadAt(void* buffer, std::size_t records, std::uint32_t first) const {
  if (fd_ < 0) return {Error::FileNotOpen, 0};
  char* bytes = static_cast<char*>(buffer);
  const std::size_t wanted = records * recordSize_;
  const off_t start = static_cast<off_t>(first) * recordSize_;
  std::size_t got = 0;
  while (got < wanted) {
    const ssize_t n = sys::RetryOnInterrupt(
        [&] { return sys::Pread(fd_, bytes + got, wanted - got, start + static_cast<off_t>(got)); });
    if (n < 0) return {internal::ErrorFromErrno(errno, Error::DiskReadError), 0};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {Error::Ok, got / recordSize_};
}

Error File::ReadExactly(void* buffer, std::size_t records) {
  const Result<std::size_t> read = Read(buffer, records);
  if (!read.Ok()) return read.error;
  if (read.value < records)
    return internal::Failed(Error::DiskReadError, dosName_, linuxPath_, "the file ends before the data the door reads");
  return Error::Ok;
}

Result<std::size_t> File::ReadBytes(void* buffer, std::size_t bytes) {
  if (fd_ < 0) return {Error::FileNotOpen, 0};
  const Result<std::size_t> got = ReadFully(fd_, buffer, bytes);
  if (!got.Ok()) {
    const Error error = Failed(errno, Error::DiskReadError);
    RelearnOffset();
    return {error, got.value};
  }
  offset_ += static_cast<off_t>(got.value);
  return got;
}

Error File::Write(const void* buffer, std::size_t records) {
  if (fd_ < 0) return Error::FileNotOpen;
  const std::size_t bytes = records * recordSize_;
  if (internal::WriteAll(fd_, buffer, bytes) != Error::Ok) {
    const Error error = Failed(errno, Error::DiskWriteError);
    RelearnOffset();
    return error;
  }
  offset_ += static_cast<off_t>(bytes);
  knownLength_ = std::max(knownLength_, offset_);
  return Error::Ok;
}

Error File::Seek(std::uint32_t record) {
  if (fd_ < 0) return Error::FileNotOpen;
  const off_t offset = static_cast<off_t>(record) * recordSize_;
  // The descriptor is known to be there already when nothing moved it since.
  if (offset == offset_) return Error::Ok;
  if (sys::Lseek(fd_, offset, SEEK_SET) < 0) return Failed(errno, Error::DiskReadError);
  offset_ = offset;
  return Error::Ok;
}

Result<std::uint32_t> File::Size() const {
  if (fd_ < 0) return {Error::FileNotOpen, 0};
  if (const Error error = LearnLength(); error != Error::Ok) return {error, 0};
  return {Error::Ok, static_cast<std::uint32_t>(knownLength_ / recordSize_)};
}

Error File::Truncate(std::uint32_t records) {
  if (fd_ < 0) return Error::FileNotOpen;
  const off_t length = static_cast<off_t>(records) * recordSize_;
  if (sys::Ftruncate(fd_, length) != 0) return Failed(errno, Error::DiskWriteError);
  knownLength_ = length;
  return Error::Ok;
}

Result<std::uint32_t> File::Position() const {
  if (fd_ < 0) return {Error::FileNotOpen, 0};
  return {Error::Ok, static_cast<std::uint32_t>(offset_ / recordSize_)};
}

bool File::Eof() const {
  const Result<std::uint32_t> position = Position();
  const Result<std::uint32_t> size = Size();
  if (!position.Ok() || !size.Ok()) return true;
  return position.value >= size.value;
}

Error File::Close() {
  if (fd_ < 0) return Error::Ok;
  if (internal::CloseDescriptor(std::exchange(fd_, -1)) != Error::Ok) return Failed(errno, Error::DiskWriteError);
  return Error::Ok;
}

}  // namespace tolven::platform::dos
