// The system calls that the file, process and port code make, behind one thin indirection, so
// that a test can make any of them fail as the kernel would (EIO, ENOSPC, EFBIG, EAGAIN, EINTR,
// ...). Each call has the signature and the result convention of its POSIX namesake: -1 with
// errno set on failure (Spawn, like posix_spawn, returns the error number instead).
//
// Before each call the fault plan in place, if any, is asked whether the call fails; when it
// names an error the call is not made and fails with that error. Without a plan every call
// is made. A plan is for tests only; the program never installs one.
//
//   class FailSecondWrite : public sys::FaultPlan {
//     int FailureFor(sys::Call call) override {
//       return call == sys::Call::Write && ++writes == 2 ? ENOSPC : 0;
//     }
//     int writes = 0;
//   };
//   FailSecondWrite plan;
//   sys::ScopedFaultPlan installed(plan);  // removed again when `installed` goes
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace tolven::platform::sys {

// Every call behind the indirection, by kind.
enum class Call : std::uint8_t {
  Open,
  Read,
  Write,
  Send,
  Recv,
  Socket,
  Connect,
  Bind,
  Listen,
  Accept,
  Close,
  Rename,
  Fsync,
  Lseek,
  Fstat,
  Lstat,
  Unlink,
  Chdir,
  Ftruncate,
  Fcntl,
  Poll,
  Spawn,
  Waitpid,
  Nanosleep,
};
inline constexpr std::size_t kCallKinds = static_cast<std::size_t>(Call::Nanosleep) + 1;

// Decides, before each call, whether it fails.
class FaultPlan {
 public:
  virtual ~FaultPlan() = default;
  // The errno value `call` fails with instead of being made, or 0 to make it.
  virtual int FailureFor(Call call) = 0;
};

// Puts `plan` in place (nullptr: none) and returns the one it replaces. The caller keeps it.
FaultPlan* SetFaultPlan(FaultPlan* plan);

// A plan in place for the lifetime of this value; the previous one comes back after.
class ScopedFaultPlan {
 public:
  explicit ScopedFaultPlan(FaultPlan& plan) : previous_(SetFaultPlan(&plan)) {}
  ~ScopedFaultPlan() { SetFaultPlan(previous_); }
  ScopedFaultPlan(const ScopedFaultPlan&) = delete;
  ScopedFaultPlan& operator=(const ScopedFaultPlan&) = delete;

 private:
  FaultPlan* previous_;
};

int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t size);
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset);  // a Read where faults are planned
ssize_t Write(int fd, const void* data, std::size_t size);
ssize_t Send(int fd, const void* data, std::size_t size, int flags);
ssize_t Recv(int fd, void* buffer, std::size_t size, int flags);
int Socket(int domain, int type, int protocol);
int Connect(int fd, const sockaddr* address, socklen_t length);
int Bind(int fd, const sockaddr* address, socklen_t length);
int Listen(int fd, int backlog);
int Accept4(int fd, sockaddr* address, socklen_t* length, int flags);
int Close(int fd);
int Rename(const char* from, const char* to);
int Fsync(int fd);
off_t Lseek(int fd, off_t offset, int whence);
int Fstat(int fd, struct stat* info);
int Lstat(const char* path, struct stat* info);
int Unlink(const char* path);
int Chdir(const char* path);
int Ftruncate(int fd, off_t length);
int Fcntl(int fd, int command, int argument = 0);
int Fcntl(int fd, int command, struct flock* lock);
int Poll(pollfd* descriptors, nfds_t count, int timeoutMilliseconds);
// A Poll that takes `signalMask` while it waits; its faults are planned as Poll's.
int Ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* signalMask);
int Spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
          const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
pid_t Waitpid(pid_t child, int* status, int options);
int Nanosleep(const timespec* wanted, timespec* remaining);

// Makes `call` again for as long as it fails with EINTR (a signal came in between); returns
// its last result.
template <typename Attempt>
auto RetryOnInterrupt(Attempt&& call) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace tolven::platform::sys
