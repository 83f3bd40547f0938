/*
 * Starts a program in a forked child with its output on pipes and, if wanted, a caller's link on a
 * socket pair, then gathers what it writes. The parent's ends are non-blocking, and Collect moves
 * their bytes into one shared result while Send, the waits and the dump request loop. Reap records
 * the program's end once, and the other methods go by that flag. Screen dumps pass through files
 * in a temporary directory that lives as long as the object.
 */
#include "tests/support/door_process.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tolven::test_support {
namespace {

using Clock = std::chrono::steady_clock;

// A file that is not there reads as empty, so polling for a dump needs no separate check that it
// exists.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The test's environment with the options' variables put over it.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& overrides) {
  // Keyed by name so that an override replaces the inherited value instead of standing beside it.
  // The split is at the first '=': "A=b=c" is A with the value "b=c".
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [name, value] : overrides) all[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : all) result.push_back(name + "=" + value);
  return result;
}

// Drain reads until nothing is left, which would block on an ordinary descriptor.
void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what `fd` has now into `into`; closes it (and sets it to -1) at its end.
void Drain(int& fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Empty for now but still open; end of file and other errors go on to the close.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    ::close(fd);
    fd = -1;
    return;
  }
}

}  // namespace

DoorProcess::DoorProcess(DoorProcessOptions options) {
  char pattern[] = "/tmp/tolven-door-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a temporary directory");
  tempDir_ = pattern;
  dumpPath_ = tempDir_ + "/screen";

  int caller[2] = {-1, -1};
  int out[2], err[2];
  // Both ends close on exec, so the program gets only the descriptor set up for it in the child.
  if (options.withCaller && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller) != 0)
    throw std::runtime_error("socketpair failed");
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");

  // These two are defaults that a test may override; the dump path below is always replaced,
  // because this object reads the dump from there.
  options.env.try_emplace("DOOR_CONSOLE", "none");
  options.env.try_emplace("DOOR_CONSOLE_DIR", "off");
  options.env["DOOR_SCREEN_DUMP"] = dumpPath_;
  if (options.withCaller)
    options.env[options.callerVariable] = "fd:" + std::to_string(options.callerFd) + options.callerSuffixes;
  // The strings must outlive the pointer arrays made from them, and all of it is built before the
  // fork because the child may not allocate memory.
  const std::vector<std::string> env = ChildEnvironment(options.env);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  std::vector<std::string> args{options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (options.withCaller) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
      // cleared by hand.
      if (caller[1] == options.callerFd)
        ::fcntl(options.callerFd, F_SETFD, 0);
      else
        ::dup2(caller[1], options.callerFd);  // the copy is not closed on exec
    }
    // The program starts with its standard streams and the caller's link only, as a BBS starts
    // a door, whatever this test process has open.
    const unsigned keep = options.withCaller ? static_cast<unsigned>(options.callerFd) : 2u;
    if (keep > 3) ::close_range(3, keep - 1, 0);
    ::close_range(keep + 1, ~0u, 0);
    ::setpgid(0, 0);
    // The bounding set limits what root gains at the execve below, so the drop takes effect there.
    if (options.withFileModesForRoot) ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
    // 0 is a real limit; only a negative value leaves the size alone.
    if (options.fileSizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Exit code 126 tells of a failed chdir, 127 of a failed execve. A relative program path is
    // looked up from the new directory.
    if (!options.workingDir.empty() && ::chdir(options.workingDir.c_str()) != 0) ::_exit(126);
    ::execve(options.program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent must close its copies of the child's ends, or its reads would never see the end of
  // the streams.
  if (options.withCaller) {
    ::close(caller[1]);
    callerFd_ = caller[0];
    SetNonBlocking(callerFd_);
  }
  ::close(out[1]);
  ::close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  SetNonBlocking(outFd_);
  SetNonBlocking(errFd_);
}

// Ownership passes to the test, which must close the descriptor; it stays non-blocking. With -1
// left here, Send, Collect and the destructor pass it by.
int DoorProcess::TakeCallerEnd() {
  const int fd = callerFd_;
  callerFd_ = -1;
  return fd;
}

// The blocking Reap after the kill leaves no zombie behind. The dump files go with the directory.
DoorProcess::~DoorProcess() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  for (int fd : {callerFd_, outFd_, errFd_})
    if (fd >= 0) ::close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(tempDir_, ignored);
}

// Returns quietly, with bytes unsent, once the link is closed or fails; MSG_NOSIGNAL keeps a
// closed peer from ending the test with SIGPIPE.
void DoorProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && callerFd_ >= 0) {
    const ssize_t n = ::send(callerFd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      // The link is full: reading the program's output meanwhile lets a program that is itself
      // blocked on writing get back to its input.
      Collect(std::chrono::milliseconds(5));
    } else {
      return;
    }
  }
}

void DoorProcess::Collect(std::chrono::milliseconds wait) {
  pollfd fds[3];
  int count = 0;
  for (int fd : {callerFd_, outFd_, errFd_})
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  // Sleeping keeps the callers' loops from spinning when no stream is left to poll.
  if (count == 0) {
    std::this_thread::sleep_for(wait);
    return;
  }
  if (::poll(fds, static_cast<nfds_t>(count), static_cast<int>(wait.count())) <= 0) return;
  if (callerFd_ >= 0) Drain(callerFd_, result_.callerReceived);
  if (outFd_ >= 0) Drain(outFd_, result_.standardOutput);
  if (errFd_ >= 0) Drain(errFd_, result_.standardError);
}

// Searches everything received since the start, so text that came before the call counts too. It
// gives up early once the program has ended and the link is closed, as nothing more can come.
bool DoorProcess::WaitForCallerText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (result_.callerReceived.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || (exited_ && callerFd_ < 0)) return false;
    Collect(std::chrono::milliseconds(10));
    Reap(false);
  }
  return true;
}

void DoorProcess::HangUp() {
  if (callerFd_ < 0) return;
  // Takes the bytes already sent before closing; Drain may close the link itself, hence the second
  // check.
  Drain(callerFd_, result_.callerReceived);
  if (callerFd_ >= 0) {
    ::close(callerFd_);
    callerFd_ = -1;
  }
}

void DoorProcess::Signal(int signalNumber) {
  // A reaped process id may already belong to another process.
  if (!exited_) ::kill(pid_, signalNumber);
}

// Old dumps are removed before the signal, so whatever is read afterwards is new. A file counts as
// complete at 25 line ends; a half-written one is read again on the next round.
std::string DoorProcess::RequestScreenDump(std::chrono::milliseconds timeout) {
  std::error_code ignored;
  std::filesystem::remove(dumpPath_, ignored);
  std::filesystem::remove(dumpPath_ + ".attr", ignored);
  dumpAttributes_.clear();
  Signal(SIGUSR1);
  const auto deadline = Clock::now() + timeout;
  const auto complete = [](const std::string& dump) { return std::count(dump.begin(), dump.end(), '\n') == 25; };
  while (Clock::now() < deadline && !Reap(false)) {
    const std::string screen = ReadWholeFile(dumpPath_);
    // The attributes are written after the characters.
    if (complete(screen)) {
      dumpAttributes_ = ReadWholeFile(dumpPath_ + ".attr");
      if (complete(dumpAttributes_)) return screen;
    }
    Collect(std::chrono::milliseconds(10));
  }
  dumpAttributes_.clear();
  return {};
}

// waitpid can report an end only once, so the flag answers later calls. After a signal the exit
// code stays -1.
bool DoorProcess::Reap(bool block) {
  if (exited_) return true;
  int status = 0;
  const pid_t done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  if (done != pid_) return false;
  exited_ = true;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.termSignal = WTERMSIG(status);
  return true;
}

// Collecting while it waits keeps the program from stalling on a full pipe.
DoorResult DoorProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) {
      result_.timedOut = true;
      ::kill(pid_, SIGKILL);
      Reap(true);
      break;
    }
    Collect(std::chrono::milliseconds(10));
  }
  // What the program wrote just before it ended (a program it started may hold the pipes).
  for (int round = 0; round < 50 && (outFd_ >= 0 || errFd_ >= 0); ++round) Collect(std::chrono::milliseconds(20));
  // No round above runs when both pipes have already ended, so the caller's last bytes are read
  // here.
  if (callerFd_ >= 0) Drain(callerFd_, result_.callerReceived);
  result_.screen = ReadWholeFile(dumpPath_);
  result_.screenAttributes = ReadWholeFile(dumpPath_ + ".attr");
  return result_;
}

// The input may be sent before the program reads; it waits in the socket until then.
DoorResult RunDoorProcess(DoorProcessOptions options, std::string_view callerInput, std::chrono::milliseconds timeout) {
  DoorProcess door(std::move(options));
  door.Send(callerInput);
  return door.Wait(timeout);
}

}  // namespace tolven::test_support
