// A board for the benchmarks that run the built tolven program: the sample board turned into
// a remote call, with a call log of `calls` calls by `users` users and the program beside it
// (a hard link, so that many boards share one copy). The calls' times are those of
// call_times.h.
//
// StartDoor starts the program on a board as a BBS on Linux does (the caller on a socket pair,
// DOOR_COM1=fd:3, no terminal console, the console socket in the board's own directory) and
// ReadToFirstPage reads the caller's side until the whole first page has come.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/call_times.h"
#include "door/records.h"
#include "runtime/state/exit_info.h"
#include "runtime/state/user_record.h"
#include "tools/lib/bbs_writer.h"
#include "tools/lib/sample_bbs.h"

extern char** environ;

namespace tolven::bench {

inline std::string UserName(std::size_t i) { return "User Number " + std::to_string(i); }

inline door::CallRecord LoggedCall(std::size_t i, std::size_t users) {
  static constexpr std::uint16_t kSpeeds[] = {1200, 2400, 9600, 14400, 16800, 19200, 28800, 0, 38400};
  door::CallRecord call;
  call.set(door::CallRecord::line, static_cast<std::uint8_t>(1 + i % 4));
  call.set(door::CallRecord::callerName, UserName(i % users));
  call.set(door::CallRecord::city, "Springfield");
  call.set(door::CallRecord::speed, kSpeeds[i % std::size(kSpeeds)]);
  call.set(door::CallRecord::callCount, static_cast<std::int32_t>(2 + i % 7));
  call.set(door::CallRecord::logOn, LogOnText(i));
  call.set(door::CallRecord::logOff, LogOffText(i));
  return call;
}

class DoorBoard {
 public:
  DoorBoard(std::size_t calls, std::size_t users) {
    char pattern[] = "/tmp/tolven-board-XXXXXX";
    dir_ = std::string(::mkdtemp(pattern)) + "/";
    tools::WriteSampleBbs(dir_);

    std::vector<door::CallRecord> log(calls);
    for (std::size_t i = 0; i < calls; ++i) log[i] = LoggedCall(i, users);
    tools::WriteRecords(dir_ + "LASTCALL.BBS", log);

    std::vector<state::UserRecord> records(users);
    for (std::size_t i = 0; i < users; ++i) {
      records[i].set(state::UserRecord::name, UserName(i));
      records[i].set(state::UserRecord::handle, "Handle " + std::to_string(i));
      records[i].set(state::UserRecord::security, static_cast<std::uint16_t>(10 * (i % 20)));
    }
    tools::WriteRecords(dir_ + "USERS.BBS", records);

    auto exitInfo = tools::ReadRecords<state::ExitInfo>(dir_ + "EXITINFO.BBS");
    exitInfo[0].set(state::ExitInfo::baud, std::uint16_t{19200});
    tools::WriteRecords(dir_ + "EXITINFO.BBS", exitInfo);
    tools::WriteBytes(dir_ + "DORINFO1.DEF", tools::DosTextLines({std::string(tools::kSampleSystemName), "Erik",
                                                                  "Tolven", "COM1", "19200 BAUD,N,8,1", " 0", "ERIK",
                                                                  "TOLVEN", "Oslo", "1", "255", "60", "-1"}));
    std::error_code linked;
    std::filesystem::create_hard_link(TOLVEN_BINARY_DIR "/tolven", dir_ + "tolven", linked);
    if (linked) std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", dir_ + "tolven");
  }
  ~DoorBoard() { std::filesystem::remove_all(dir_); }
  DoorBoard(const DoorBoard&) = delete;
  DoorBoard& operator=(const DoorBoard&) = delete;

  std::string File(std::string_view name) const { return dir_ + std::string(name); }
  std::string ConsoleDir() const { return dir_ + "consoles"; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

// A door started on a board, and the caller's end of its link.
struct RunningDoor {
  pid_t pid = -1;
  int callerFd = -1;
};

// Starts `program` with `argv` in `dir` with standard streams on /dev/null, and with `link`
// as descriptor 3 when it is given (-1 for none); returns the process, or -1.
inline pid_t Spawn(const std::string& program, std::vector<std::string> argv, const std::string& dir,
                   const std::vector<std::string>& extraEnvironment, int link, const char* standardOutput) {
  std::vector<std::string> environment = extraEnvironment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("DOOR_COM1=") && !entry.starts_with("DOOR_CONSOLE")) environment.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (link >= 0) posix_spawn_file_actions_adddup2(&actions, link, 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, standardOutput, O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

inline RunningDoor StartDoor(const DoorBoard& board) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
  // The door's end as descriptor 3 (from a number above 3, so that the copy is made).
  const int doorEnd = ::fcntl(pair[0], F_DUPFD_CLOEXEC, 10);
  ::close(pair[0]);
  const std::string program = board.File("tolven");
  const pid_t pid =
      Spawn(program, {program}, board.Dir(),
            {"DOOR_COM1=fd:3", "DOOR_CONSOLE=none", "DOOR_CONSOLE_DIR=" + board.ConsoleDir()}, doorEnd, "/dev/null");
  ::close(doorEnd);
  if (pid < 0) {
    ::close(pair[1]);
    return {};
  }
  return {pid, pair[1]};
}

// Reads the caller's side until the first page has come: its last line, "Page 1 of N", and
// the line end after it.
inline bool ReadToFirstPage(const RunningDoor& door) {
  std::string received;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(door.callerFd, buffer, sizeof buffer);
    if (n <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t page = received.find("Page ");
    if (page == std::string::npos) continue;
    const std::size_t of = received.find(" of ", page);
    if (of != std::string::npos && received.find("\r\n", of) != std::string::npos) return true;
  }
}

inline void EndDoor(RunningDoor& door) {
  if (door.pid > 0) {
    ::kill(door.pid, SIGKILL);
    ::waitpid(door.pid, nullptr, 0);
  }
  if (door.callerFd >= 0) ::close(door.callerFd);
  door = {};
}

}  // namespace tolven::bench
