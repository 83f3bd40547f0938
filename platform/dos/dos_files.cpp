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
#include <utility>

#include "platform/dos/dos_internal.h"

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

int TakeLock(int fd, short type) {
  flock lock = WholeFile(type);
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0 || LocksUnsupported(errno)) return kOk;
  return ErrorFromErrno(errno, kAccessDenied);
}

// Whether another open of the file holds a lock that conflicts with `type`.
int CheckNoConflict(int fd, short type) {
  flock lock = WholeFile(type);
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    return LocksUnsupported(errno) ? kOk : ErrorFromErrno(errno, kAccessDenied);
  }
  return lock.l_type == F_UNLCK ? kOk : kAccessDenied;
}

int ApplySharing(int fd, int access, std::uint8_t sharing) {
  access &= O_ACCMODE;
  const bool reads = access != O_WRONLY;
  const bool writes = access != O_RDONLY;
  switch (sharing & 0x70) {
    case kSharingCompat:
      return kOk;
    case kSharingExclusive:
    case kSharingDenyRead:
      return TakeLock(fd, writes ? F_WRLCK : F_RDLCK);
    case kSharingDenyWrite:
      return TakeLock(fd, reads ? F_RDLCK : F_WRLCK);
    case kSharingDenyNone:
      return CheckNoConflict(fd, writes ? F_WRLCK : F_RDLCK);
    default:
      return kInvalidAccessCode;
  }
}

}  // namespace

int OpenDescriptor(std::string_view dosName, int access, std::uint8_t sharing, OpenAction action,
                   int* fd) {
  *fd = -1;
  const LinuxPath target = Translate(dosName);
  if (target.error != kOk) return target.error;
  int flags = access | O_CLOEXEC;
  if (action != OpenAction::Existing) flags |= O_CREAT;
  const int opened = open(target.path.c_str(), flags, 0666);
  if (opened < 0) return ErrorFromErrno(errno, kAccessDenied);

  struct stat info {};
  int error = fstat(opened, &info) != 0 ? ErrorFromErrno(errno, kAccessDenied) : kOk;
  if (error == kOk && S_ISDIR(info.st_mode)) error = kAccessDenied;
  if (error == kOk) error = ApplySharing(opened, access, sharing);
  if (error == kOk && action == OpenAction::CreateEmpty) {
    error = CheckNoConflict(opened, F_WRLCK);
    if (error == kOk && ftruncate(opened, 0) != 0) error = ErrorFromErrno(errno, kAccessDenied);
  }
  if (error != kOk) {
    close(opened);
    return error;
  }
  *fd = opened;
  return kOk;
}

int WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno, kDiskWriteError);
    }
    if (written == 0) return kDiskWriteError;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return kOk;
}

}  // namespace internal

namespace {

// Reads until `size` bytes are in or the file ends; the DOS error.
int ReadFully(int fd, void* data, std::size_t size, std::size_t* got) {
  char* bytes = static_cast<char*>(data);
  *got = 0;
  while (*got < size) {
    const ssize_t n = read(fd, bytes + *got, size - *got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return internal::ErrorFromErrno(errno, kDiskReadError);
    }
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return kOk;
}

int AccessOf(std::uint8_t mode) {
  switch (mode & 0x07) {
    case 0:
      return O_RDONLY;
    case 1:
      return O_WRONLY;
    case 2:
      return O_RDWR;
    default:
      return -1;
  }
}

}  // namespace

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), recordSize_(other.recordSize_) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    recordSize_ = other.recordSize_;
  }
  return *this;
}

int File::Open(std::string_view dosName, std::uint8_t mode, std::uint16_t recordSize) {
  Close();
  recordSize_ = std::max<std::uint16_t>(recordSize, 1);
  const int access = AccessOf(mode);
  if (access < 0) return kInvalidAccessCode;
  return internal::OpenDescriptor(dosName, access, mode & 0x70, internal::OpenAction::Existing,
                                  &fd_);
}

int File::Create(std::string_view dosName, std::uint16_t recordSize) {
  Close();
  recordSize_ = std::max<std::uint16_t>(recordSize, 1);
  return internal::OpenDescriptor(dosName, O_RDWR, 0, internal::OpenAction::CreateEmpty, &fd_);
}

// Only the whole records that lie before the end are read, so the bytes of a short final
// record stay where they are and the buffer beyond the whole records is untouched.
int File::Read(void* buffer, std::size_t records, std::size_t* recordsRead) {
  if (recordsRead != nullptr) *recordsRead = 0;
  if (fd_ < 0) return kFileNotOpen;
  std::uint32_t position = 0;
  std::uint32_t size = 0;
  if (const int error = Position(&position); error != kOk) return error;
  if (const int error = Size(&size); error != kOk) return error;
  const std::size_t available = size > position ? size - position : 0;
  const std::size_t wanted = std::min(records, available);
  std::size_t got = 0;
  const int error = ReadFully(fd_, buffer, wanted * recordSize_, &got);
  if (error != kOk) return error;
  const std::size_t whole = got / recordSize_;
  if (got % recordSize_ != 0) {
    lseek(fd_, -static_cast<off_t>(got % recordSize_), SEEK_CUR);
  }
  if (recordsRead != nullptr) *recordsRead = whole;
  // Without a count to report, fewer records than asked for is a read error.
  return recordsRead == nullptr && whole < records ? kDiskReadError : kOk;
}

int File::ReadBytes(void* buffer, std::size_t bytes, std::size_t* bytesRead) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (fd_ < 0) return kFileNotOpen;
  std::size_t got = 0;
  const int error = ReadFully(fd_, buffer, bytes, &got);
  if (bytesRead != nullptr) *bytesRead = got;
  if (error != kOk) return error;
  return bytesRead == nullptr && got < bytes ? kDiskReadError : kOk;
}

int File::Write(const void* buffer, std::size_t records) {
  if (fd_ < 0) return kFileNotOpen;
  return internal::WriteAll(fd_, buffer, records * recordSize_);
}

int File::Seek(std::uint32_t record) {
  if (fd_ < 0) return kFileNotOpen;
  const off_t offset = static_cast<off_t>(record) * recordSize_;
  if (lseek(fd_, offset, SEEK_SET) < 0) return internal::ErrorFromErrno(errno, kDiskReadError);
  return kOk;
}

int File::Size(std::uint32_t* records) const {
  *records = 0;
  if (fd_ < 0) return kFileNotOpen;
  struct stat info {};
  if (fstat(fd_, &info) != 0) return internal::ErrorFromErrno(errno, kDiskReadError);
  *records = static_cast<std::uint32_t>(info.st_size / recordSize_);
  return kOk;
}

int File::Position(std::uint32_t* record) const {
  *record = 0;
  if (fd_ < 0) return kFileNotOpen;
  const off_t offset = lseek(fd_, 0, SEEK_CUR);
  if (offset < 0) return internal::ErrorFromErrno(errno, kDiskReadError);
  *record = static_cast<std::uint32_t>(offset / recordSize_);
  return kOk;
}

bool File::Eof() const {
  std::uint32_t position = 0;
  std::uint32_t size = 0;
  if (Position(&position) != kOk || Size(&size) != kOk) return true;
  return position >= size;
}

int File::Close() {
  if (fd_ < 0) return kOk;
  const int fd = std::exchange(fd_, -1);
  if (close(fd) != 0 && errno != EINTR) return internal::ErrorFromErrno(errno, kDiskWriteError);
  return kOk;
}

}  // namespace tolven::platform::dos
