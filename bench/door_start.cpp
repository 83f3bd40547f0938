// From door start to the first page at the caller: the built tolven program started as a
// board starts it (a remote call on a socket pair, DOOR_COM1=fd:3, no console), timed from the
// spawn until the caller has received the whole first page, beside a plain sequential read of
// the files that start reads (128 KiB reads, as cat makes them) in the same run:
//   - 1M calls and 100k users with the caller table to be built: the read of LASTCALL.BBS and
//     USERS.BBS is the reference (goal: at most 1.5 times it);
//   - the same with the table in place: the reference reads LASTCALL.BBS and TOLVEN.DAT (goal:
//     at most 1.2 times it);
//   - 1k calls and 1k users, table in place (goal: under 3 ms), beside the start and end of a
//     program that does nothing (/bin/true), the floor of any process start on the machine.
// The page cache holds the files in every case; the door is killed once the page is there, and
// the console socket it leaves so is removed outside the timing, as a door that ends removes it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "door/records.h"
#include "runtime/state/exit_info.h"
#include "runtime/state/user_record.h"
#include "tools/lib/bbs_writer.h"
#include "tools/lib/sample_bbs.h"

namespace {

using namespace tolven;
using door::CallRecord;
using doorrun::UserRecord;

std::string UserName(std::size_t i) { return "User Number " + std::to_string(i); }

// A sample board turned into a remote call, with `calls` calls of `users` users and the
// program beside it.
class Board {
 public:
  Board(std::size_t calls, std::size_t users) {
    char pattern[] = "/tmp/tolven-start-XXXXXX";
    dir_ = std::string(::mkdtemp(pattern)) + "/";
    tools::WriteSampleBbs(dir_);

    static constexpr std::uint16_t kSpeeds[] = {1200, 2400, 9600, 14400, 16800, 19200, 28800, 0, 38400};
    std::vector<CallRecord> log(calls);
    for (std::size_t i = 0; i < calls; ++i) {
      CallRecord& call = log[i];
      call.set(CallRecord::line, static_cast<std::uint8_t>(1 + i % 4));
      call.set(CallRecord::callerName, UserName(i % users));
      call.set(CallRecord::city, "Springfield");
      call.set(CallRecord::speed, kSpeeds[i % std::size(kSpeeds)]);
      call.set(CallRecord::callCount, static_cast<std::int32_t>(2 + i % 7));
      call.set(CallRecord::logOn, i % 3 == 0 ? "23:50" : "10:05");
      call.set(CallRecord::logOff, i % 3 == 0 ? "00:20" : "10:35");
    }
    tools::WriteRecords(dir_ + "LASTCALL.BBS", log);

    std::vector<UserRecord> records(users);
    for (std::size_t i = 0; i < users; ++i) {
      records[i].set(UserRecord::name, UserName(i));
      records[i].set(UserRecord::handle, "Handle " + std::to_string(i));
      records[i].set(UserRecord::security, static_cast<std::uint16_t>(10 * (i % 20)));
    }
    tools::WriteRecords(dir_ + "USERS.BBS", records);

    auto exitInfo = tools::ReadRecords<doorrun::ExitInfo>(dir_ + "EXITINFO.BBS");
    exitInfo[0].set(doorrun::ExitInfo::baud, std::uint16_t{19200});
    tools::WriteRecords(dir_ + "EXITINFO.BBS", exitInfo);
    tools::WriteBytes(dir_ + "DORINFO1.DEF", tools::DosTextLines({std::string(tools::kSampleSystemName), "Erik",
                                                                  "Tolven", "COM1", "19200 BAUD,N,8,1", " 0", "ERIK",
                                                                  "TOLVEN", "Oslo", "1", "255", "60", "-1"}));
    std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", dir_ + "tolven");
    std::filesystem::permissions(dir_ + "tolven", std::filesystem::perms::owner_all);
  }
  ~Board() { std::filesystem::remove_all(dir_); }

  std::string File(std::string_view name) const { return dir_ + std::string(name); }
  std::string ConsoleDir() const { return dir_ + "consoles"; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

const Board& BigBoard() {
  static const Board board(1'000'000, 100'000);
  return board;
}
const Board& SmallBoard() {
  static const Board board(1'000, 1'000);
  return board;
}

// Starts the door on `board` and returns once the caller has the first page (its last line,
// "Page 1 of N", and the line end after it); the door is killed then.
bool RunToFirstPage(const Board& board) {
  std::vector<std::string> environment{"DOOR_COM1=fd:3", "DOOR_CONSOLE=none", "DOOR_CONSOLE_DIR=" + board.ConsoleDir()};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (!entry.starts_with("DOOR_COM1=") && !entry.starts_with("DOOR_CONSOLE")) environment.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  // The door's end as descriptor 3 (from a number above 3, so that the copy is made).
  const int doorEnd = ::fcntl(pair[0], F_DUPFD_CLOEXEC, 10);
  ::close(pair[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, doorEnd, 3);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, board.Dir().c_str());
  const std::string program = board.File("tolven");
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(doorEnd);
  if (spawned != 0) {
    ::close(pair[1]);
    return false;
  }
  std::string received;
  bool complete = false;
  char buffer[1 << 16];
  while (!complete) {
    const ssize_t n = ::read(pair[1], buffer, sizeof buffer);
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
    const std::size_t page = received.find("Page ");
    complete = page != std::string::npos && received.find(" of ", page) != std::string::npos &&
               received.find("\r\n", received.find(" of ", page)) != std::string::npos;
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(pair[1]);
  return complete;
}

void RemoveConsoleSocket(const Board& board) { std::filesystem::remove(board.ConsoleDir() + "/node1.sock"); }

std::size_t ReadWhole(const std::string& path) {
  static std::vector<char> buffer(128 * 1024);
  const int fd = ::open(path.c_str(), O_RDONLY);
  std::size_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(n);
  ::close(fd);
  return total;
}

void FirstPageBuildingTheTable(benchmark::State& state) {
  const Board& board = BigBoard();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(board.File("TOLVEN.DAT"));
    RemoveConsoleSocket(board);
    state.ResumeTiming();
    if (!RunToFirstPage(board)) state.SkipWithError("no first page");
  }
}
BENCHMARK(FirstPageBuildingTheTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadLogAndUsers(benchmark::State& state) {
  const Board& board = BigBoard();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadWhole(board.File("LASTCALL.BBS")) + ReadWhole(board.File("USERS.BBS")));
  }
}
BENCHMARK(ReadLogAndUsers)->Unit(benchmark::kMillisecond)->UseRealTime();

// The caller table is in place: the first run, if need be, builds it.
const Board& WithTable(const Board& board) {
  if (!std::filesystem::exists(board.File("TOLVEN.DAT"))) RunToFirstPage(board);
  return board;
}

void FirstPages(benchmark::State& state, const Board& board) {
  for (auto _ : state) {
    state.PauseTiming();
    RemoveConsoleSocket(board);
    state.ResumeTiming();
    if (!RunToFirstPage(board)) state.SkipWithError("no first page");
  }
}

void FirstPageWithTheTable(benchmark::State& state) { FirstPages(state, WithTable(BigBoard())); }
BENCHMARK(FirstPageWithTheTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadLogAndTable(benchmark::State& state) {
  const Board& board = WithTable(BigBoard());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadWhole(board.File("LASTCALL.BBS")) + ReadWhole(board.File("TOLVEN.DAT")));
  }
}
BENCHMARK(ReadLogAndTable)->Unit(benchmark::kMillisecond)->UseRealTime();

void FirstPageOfASmallBoard(benchmark::State& state) { FirstPages(state, WithTable(SmallBoard())); }
BENCHMARK(FirstPageOfASmallBoard)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartOfAnEmptyProgram(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) state.SkipWithError("no /bin/true");
    ::waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(StartOfAnEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
