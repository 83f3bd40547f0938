// The environment, the program file and running other programs. A program runs without any
// shell: its path is translated like every DOS path and its parameter text is split at blanks
// into arguments, so no character in it has a meaning beyond separating them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/dos/dos_internal.h"
#include "platform/dos/system_calls.h"

extern char** environ;

namespace tolven::platform::dos {
namespace {

constexpr std::string_view kCommandInterpreter = "/bin/sh";

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\t') {
      if (i > start) words.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

std::string_view NameOf(std::string_view assignment) { return assignment.substr(0, assignment.find('=')); }

// The process's environment with `extra` added; an extra entry replaces one of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view name = NameOf(*entry);
    bool replaced = false;
    for (const std::string& added : extra) replaced = replaced || NameOf(added) == name;
    if (!replaced) entries.emplace_back(*entry);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// RA (the BBS directory) and COMSPEC (the command interpreter) name paths: given as Linux
// paths they are shown in DOS form like every path from outside, so that they are read the
// same whichever drive is current. Without COMSPEC the interpreter is the Linux shell.
std::string GetEnv(std::string_view name) {
  const bool namesPath = name == "RA" || name == "COMSPEC";
  if (const char* value = std::getenv(std::string(name).c_str())) {
    if (namesPath && value[0] == '/') return ToDosPath(value);
    return value;
  }
  if (name == "COMSPEC") return ToDosPath(kCommandInterpreter, ProcessEnvironment());
  return {};
}

unsigned ProcessNumber() { return static_cast<unsigned>(getpid()); }

std::string ProgramFile() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  return ToDosPath(std::string_view(buffer, static_cast<std::size_t>(n)));
}

// /proc/self/cmdline holds them as the kernel took them, each ended by a NUL.
std::vector<std::string> ProgramArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  while (std::getline(in, argument, '\0')) arguments.push_back(argument);
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

namespace {

// Where the child's standard streams come from: the door's own, a descriptor, or a terminal
// that it opens as its controlling terminal in a session of its own.
struct ChildTerminal {
  int fd = -1;
  const std::string* path = nullptr;
  // The child's standard input is the door's controlling terminal with the door in its
  // foreground: the child takes that foreground in a process group of its own.
  bool foreground = false;
};

// Whether `fd` is the controlling terminal with this process's group in its foreground.
bool InForegroundOf(int fd) { return fd >= 0 && tcgetpgrp(fd) == getpgrp(); }

// Puts the door's process group back into the terminal's foreground. A process outside the
// foreground that does so gets SIGTTOU unless it blocks it.
void TakeTerminalBack(int fd) {
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  tcsetpgrp(fd, getpgrp());
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

Error Spawn(std::string_view dosProgram, std::string_view params, const std::vector<std::string>& extraEnv,
            ChildTerminal terminal, pid_t& child) {
  const internal::LinuxPath program = internal::Translate(dosProgram);
  if (program.error != Error::Ok) return program.error;

  std::vector<std::string> arguments = SplitAtBlanks(params);
  arguments.insert(arguments.begin(), program.path);
  std::vector<std::string> environment = ChildEnvironment(extraEnv);
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);

  // The child starts with every signal at its default and none blocked: the door ignores
  // SIGPIPE, and an ignored signal would otherwise stay ignored across the exec.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (terminal.path != nullptr) {
    // Opened after setsid and without O_NOCTTY, the terminal becomes the controlling one.
    flags |= POSIX_SPAWN_SETSID;
    posix_spawn_file_actions_addopen(&actions, 0, terminal.path->c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
  } else if (terminal.fd >= 0) {
    for (int stream = 0; stream <= 2; ++stream) posix_spawn_file_actions_adddup2(&actions, terminal.fd, stream);
  }
  if (terminal.foreground) {
    // Ctrl-C and Ctrl-\ typed on the terminal then reach the child, never the door.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_addtcsetpgrp_np(&actions, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);
  const int error = sys::Spawn(&child, program.path.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? Error::Ok : internal::ErrorFromErrno(error, Error::FileNotFound);
}

}  // namespace

int ExitCodeOfStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
}

Error Execute(std::string_view dosProgram, std::string_view params, const std::vector<std::string>& extraEnv,
              ChildStreams streams, int* exitCode) {
  ChildTerminal terminal;
  if (streams == ChildStreams::SysopTerminal) {
    terminal.fd = sys::Open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal.fd < 0) return Error::AccessDenied;
  }
  const int controlling = terminal.fd >= 0 ? terminal.fd : STDIN_FILENO;
  terminal.foreground = InForegroundOf(controlling);
  pid_t child = 0;
  const Error error = Spawn(dosProgram, params, extraEnv, terminal, child);
  if (error == Error::Ok) {
    int status = 0;
    sys::RetryOnInterrupt([&] { return sys::Waitpid(child, &status, 0); });
    if (exitCode != nullptr) *exitCode = ExitCodeOfStatus(status);
  }
  if (terminal.foreground) TakeTerminalBack(controlling);
  if (terminal.fd >= 0) sys::Close(terminal.fd);
  return error;
}

Error StartOnTerminal(std::string_view dosProgram, std::string_view params, const std::vector<std::string>& extraEnv,
                      const std::string& terminalPath, pid_t& child) {
  return Spawn(dosProgram, params, extraEnv, {.path = &terminalPath}, child);
}

}  // namespace tolven::platform::dos
