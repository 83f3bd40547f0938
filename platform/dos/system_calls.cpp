/*
 * Passes system calls on to Linux, with a point in front of each where a failure can be put in its
 * place. A wrapper first asks PlannedFailure, which consults the plan that SetFaultPlan installed.
 * If the plan names an error, the wrapper reports it the way the real call would, mostly as -1
 * with errno set, and the kernel is not asked. Close and Spawn depart from that pattern. With no
 * plan installed the calls go straight through.
 */
#include "platform/dos/system_calls.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace tolven::platform::sys {
namespace {

// Borrowed, not owned: a plan has to outlive its time here, until SetFaultPlan puts another or
// null in its place.
FaultPlan* Plan = nullptr;

// The error the plan has for `call`, set in errno; 0 when the call is to be made.
int PlannedFailure(Call call) {
  if (Plan == nullptr) return 0;
  // Asked once for each wrapper call, so a call that is repeated asks the plan again. errno is
  // left alone unless a failure is planned.
  const int error = Plan->FailureFor(call);
  if (error != 0) errno = error;
  return error;
}

}  // namespace

// Handing back the previous plan lets a caller restore it afterwards; null turns planned failures
// off.
FaultPlan* SetFaultPlan(FaultPlan* plan) {
  FaultPlan* previous = Plan;
  Plan = plan;
  return previous;
}

// `mode` is always passed on, but the kernel uses it only when the flags can create a file.
int Open(const char* path, int flags, mode_t mode) {
  return PlannedFailure(Call::Open) != 0 ? -1 : ::open(path, flags, mode);
}

// The count can be smaller than `size`, and 0 means the end of the file; callers have to handle
// both.
ssize_t Read(int fd, void* buffer, std::size_t size) {
  return PlannedFailure(Call::Read) != 0 ? -1 : ::read(fd, buffer, size);
}

// Counts as Call::Read, so a plan cannot tell it from Read.
ssize_t Pread(int fd, void* buffer, std::size_t size, off_t offset) {
  return PlannedFailure(Call::Read) != 0 ? -1 : ::pread(fd, buffer, size, offset);
}

ssize_t Write(int fd, const void* data, std::size_t size) {
  return PlannedFailure(Call::Write) != 0 ? -1 : ::write(fd, data, size);
}

ssize_t Send(int fd, const void* data, std::size_t size, int flags) {
  return PlannedFailure(Call::Send) != 0 ? -1 : ::send(fd, data, size, flags);
}

ssize_t Recv(int fd, void* buffer, std::size_t size, int flags) {
  return PlannedFailure(Call::Recv) != 0 ? -1 : ::recv(fd, buffer, size, flags);
}

int Socket(int domain, int type, int protocol) {
  return PlannedFailure(Call::Socket) != 0 ? -1 : ::socket(domain, type, protocol);
}

int Connect(int fd, const sockaddr* address, socklen_t length) {
  return PlannedFailure(Call::Connect) != 0 ? -1 : ::connect(fd, address, length);
}

int Bind(int fd, const sockaddr* address, socklen_t length) {
  return PlannedFailure(Call::Bind) != 0 ? -1 : ::bind(fd, address, length);
}

int Listen(int fd, int backlog) { return PlannedFailure(Call::Listen) != 0 ? -1 : ::listen(fd, backlog); }

int Accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
  return PlannedFailure(Call::Accept) != 0 ? -1 : ::accept4(fd, address, length, flags);
}

int Close(int fd) {
  // A close that is made to fail still releases the descriptor, as the kernel does.
  const int planned = PlannedFailure(Call::Close);
  const int result = ::close(fd);
  // errno is set again after the real close, which may have overwritten it with an error of its
  // own.
  if (planned != 0) {
    errno = planned;
    return -1;
  }
  return result;
}

int Rename(const char* from, const char* to) { return PlannedFailure(Call::Rename) != 0 ? -1 : std::rename(from, to); }

int Fsync(int fd) { return PlannedFailure(Call::Fsync) != 0 ? -1 : ::fsync(fd); }

off_t Lseek(int fd, off_t offset, int whence) {
  return PlannedFailure(Call::Lseek) != 0 ? -1 : ::lseek(fd, offset, whence);
}

int Fstat(int fd, struct stat* info) { return PlannedFailure(Call::Fstat) != 0 ? -1 : ::fstat(fd, info); }

int Lstat(const char* path, struct stat* info) { return PlannedFailure(Call::Lstat) != 0 ? -1 : ::lstat(path, info); }

int Unlink(const char* path) { return PlannedFailure(Call::Unlink) != 0 ? -1 : ::unlink(path); }

int Chdir(const char* path) { return PlannedFailure(Call::Chdir) != 0 ? -1 : ::chdir(path); }

int Ftruncate(int fd, off_t length) { return PlannedFailure(Call::Ftruncate) != 0 ? -1 : ::ftruncate(fd, length); }

int Fcntl(int fd, int command, int argument) {
  return PlannedFailure(Call::Fcntl) != 0 ? -1 : ::fcntl(fd, command, argument);
}

int Fcntl(int fd, int command, struct flock* lock) {
  return PlannedFailure(Call::Fcntl) != 0 ? -1 : ::fcntl(fd, command, lock);
}

int Poll(pollfd* descriptors, nfds_t count, int timeoutMilliseconds) {
  return PlannedFailure(Call::Poll) != 0 ? -1 : ::poll(descriptors, count, timeoutMilliseconds);
}

// Shares Call::Poll with Poll. The kernel swaps `signalMask` in only for the wait itself, so a
// signal blocked until then cannot slip in between a caller's check and its sleep.
int Ppoll(pollfd* descriptors, nfds_t count, const timespec* timeout, const sigset_t* signalMask) {
  return PlannedFailure(Call::Poll) != 0 ? -1 : ::ppoll(descriptors, count, timeout, signalMask);
}

// Like posix_spawn, returns the error number itself and not -1, so callers compare with 0 and need
// not read errno.
int Spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
          const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (const int error = PlannedFailure(Call::Spawn); error != 0) return error;
  return ::posix_spawn(child, path, actions, attributes, argv, envp);
}

// A planned failure neither writes `status` nor reaps the child, which can still be waited for.
pid_t Waitpid(pid_t child, int* status, int options) {
  return PlannedFailure(Call::Waitpid) != 0 ? -1 : ::waitpid(child, status, options);
}

// `remaining` is not written when the failure is planned, so its earlier value stands.
int Nanosleep(const timespec* wanted, timespec* remaining) {
  return PlannedFailure(Call::Nanosleep) != 0 ? -1 : ::nanosleep(wanted, remaining);
}

}  // namespace tolven::platform::sys
