/*
 * Starts a door program the way a board would and plays the caller at the other end of its link.
 * The constructor writes door32.sys, prepares the environment, forks, and keeps the caller's end
 * in callerFd_; the link is a socket pair, a pseudo-terminal or a connection back to a loopback
 * port, as options.io says. Collect moves the door's output into received_, and the waiting
 * methods call it over and over so that the door does not stall on a full link. Reap is the one
 * place that collects the exit status, and the methods that need to know whether the door has
 * ended go through it.
 */
#include "tests/support/board_launcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/board_drop_files.h"

extern char** environ;

namespace tolven::test_support {
namespace {

using Clock = std::chrono::steady_clock;
// The descriptor number at which the door finds its socket. It is written to door32.sys and used
// again by dup2 in the child, so both must agree.
constexpr int kHandle = 3;

std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::size_t equals = entry.find('=');
    if (equals != std::string::npos) all[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  // Door settings from the shell that runs the tests are dropped, so they cannot change a result.
  // The caller's own values are added afterwards and may set these names again.
  for (const char* variable : {"DOOR_COM1", "DOOR_DROP", "DOOR_NODE", "DOOR_SETTINGS", "RA"}) all.erase(variable);
  for (const auto& [name, value] : extra) all[name] = value;
  std::vector<std::string> env;
  for (const auto& [name, value] : all) env.push_back(name + "=" + value);
  return env;
}

int ListenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in `address` is still 0, so bind picks a free one, and getsockname then tells which.
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on the loopback");
  port = ntohs(address.sin_port);
  return fd;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

BoardCall::BoardCall(BoardCallOptions options) {
  // Process id and node are in the name so that test processes sharing a node directory do not
  // read each other's dumps.
  dumpPath_ = options.nodeDir + "/screen-dump." + std::to_string(::getpid()) + "." + std::to_string(options.node);
  BoardCallerFields caller;
  caller.name = caller.alias = options.name;
  caller.minutesLeft = options.minutesLeft;
  caller.node = options.node;
  caller.comType = 2;
  caller.handle = options.io == BoardIo::Door32Handle ? kHandle : -1;
  WriteLines(options.nodeDir + "/door32.sys", Door32Lines(caller));

  std::map<std::string, std::string> env = options.env;
  // Set after copying options.env, so these values win over the test's own.
  env["DOOR_CONSOLE"] = "none";
  env["DOOR_CONSOLE_DIR"] = "off";
  env["DOOR_SCREEN_DUMP"] = dumpPath_;
  int listener = -1;
  if (options.io == BoardIo::ConnectBack) {
    int port = 0;
    // The listener has to exist before the fork, because the door may connect as soon as it
    // starts.
    listener = ListenOnLoopback(port);
    env["DOOR_COM1"] = "connect:127.0.0.1:" + std::to_string(port);
  }
  const std::vector<std::string> environment = Environment(env);
  std::vector<char*> envp;
  // The pointers refer to the strings in `environment`, which must stay alive and unchanged until
  // execve.
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(options.program.c_str()), nullptr};

  int pair[2] = {-1, -1};
  if (options.io == BoardIo::Door32Handle && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw std::runtime_error("socketpair failed");
  if (options.io == BoardIo::PtyStdio) {
    winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
    pid_ = ::forkpty(&callerFd_, nullptr, nullptr, &size);
  } else {
    pid_ = ::fork();
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // On a pseudo-terminal, forkpty has already made it the child's standard streams and
    // controlling terminal. Otherwise input and output go to /dev/null and the child gets a
    // session of its own.
    if (options.io != BoardIo::PtyStdio) {
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, 0);
      ::dup2(devNull, 1);
      ::setsid();
    }
    // Descriptors above the ones the door needs are closed next. If the child kept a copy of the
    // caller's end, HangUp in the parent would not end the link.
    if (options.io == BoardIo::Door32Handle) ::dup2(pair[1], kHandle);
    ::close_range(options.io == BoardIo::Door32Handle ? kHandle + 1 : 3, ~0u, 0);
    // _exit leaves without running the exit handlers and stream flushes inherited from the test
    // process. Wait then reports 126 for a bad directory and 127 for a program that could not be
    // started.
    if (::chdir(options.nodeDir.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  // The parent gives up its copy of the door's end, so that reading sees the end of the stream
  // once the door has closed its own.
  if (options.io == BoardIo::Door32Handle) {
    ::close(pair[1]);
    callerFd_ = pair[0];
  }
  if (listener >= 0) {
    // The door has 15 seconds to connect. If it does not, construction still succeeds, but without
    // a link.
    pollfd wait{listener, POLLIN, 0};
    if (::poll(&wait, 1, 15000) == 1) callerFd_ = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  // Collect reads until nothing is left and Send needs to notice a full link; both rely on calls
  // that return EAGAIN instead of blocking.
  if (callerFd_ >= 0) ::fcntl(callerFd_, F_SETFL, ::fcntl(callerFd_, F_GETFL) | O_NONBLOCK);
}

BoardCall::~BoardCall() {
  // A door that still runs is killed and then waited for, so no process outlives the test or stays
  // behind as a zombie.
  if (!Reap(false)) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (callerFd_ >= 0) ::close(callerFd_);
  std::error_code ignored;
  std::filesystem::remove(dumpPath_, ignored);
  std::filesystem::remove(dumpPath_ + ".attr", ignored);
}

void BoardCall::Send(std::string_view bytes) {
  while (!bytes.empty() && callerFd_ >= 0) {
    const ssize_t n = ::write(callerFd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      // The link is full or the call was interrupted. Reading the door's output meanwhile avoids
      // both sides waiting for each other to read.
      Collect(std::chrono::milliseconds(10));
    }
  }
}

void BoardCall::Collect(std::chrono::milliseconds wait) {
  if (callerFd_ < 0) {
    // Without a link there is nothing to poll, but callers loop until a deadline and would spin
    // without this pause.
    std::this_thread::sleep_for(wait);
    return;
  }
  pollfd readable{callerFd_, POLLIN, 0};
  if (::poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(callerFd_, buffer, sizeof buffer)) > 0) received_.append(buffer, static_cast<std::size_t>(n));
  // At the end of the stream poll returns at once, so the pause is made here for the same reason.
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) std::this_thread::sleep_for(wait);
}

bool BoardCall::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches everything received since the start, so text that came before this call counts too.
  // The search comes before the clock check, so even a zero timeout finds text already received.
  while (received_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    Collect(std::chrono::milliseconds(20));
  }
  return true;
}

void BoardCall::HangUp() {
  if (callerFd_ >= 0) ::close(callerFd_);
  // Send and Collect take -1 as "no link". What was received so far stays searchable.
  callerFd_ = -1;
}

std::string BoardCall::ScreenDump(std::chrono::milliseconds timeout) {
  std::error_code ignored;
  // Old dumps go first, so that whatever appears after the signal is new.
  std::filesystem::remove(dumpPath_, ignored);
  std::filesystem::remove(dumpPath_ + ".attr", ignored);
  ::kill(pid_, SIGUSR1);
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline && !Reap(false)) {
    const std::string screen = ReadWholeFile(dumpPath_);
    const std::string attributes = ReadWholeFile(dumpPath_ + ".attr");
    // The files may be read half written. The dump counts as finished once the attribute file has
    // 25 line ends; a door that exits or runs out of time before that gives an empty string.
    if (std::count(attributes.begin(), attributes.end(), '\n') == 25) return screen;
    Collect(std::chrono::milliseconds(10));
  }
  return {};
}

bool BoardCall::Reap(bool block) {
  // A process can be waited for only once, so the result is kept and later calls return it without
  // asking the system again.
  if (exited_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, block ? 0 : WNOHANG) != pid_) return false;
  exited_ = true;
  // A door ended by a signal has no exit code and is recorded as -1.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

// Returns the exit code, or -1 when the door was ended by a signal or had to be killed at the
// deadline. Output is collected while waiting, since a door blocked on a full link could not exit.
int BoardCall::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      Reap(true);
      return -1;
    }
    Collect(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

}  // namespace tolven::test_support
