// From door start to the first page at the caller: the built tolven program started as a
// board starts it (a remote call on a socket pair, DOOR_COM1=fd:3, no console), timed from the
// spawn until the caller has received the whole first page, beside cat of the files that start
// reads, started as a process in the same way and timed to its end, over the growth sizes
// (1k to 1M calls, 1k to 100k users):
//   - the caller table to be built: cat of LASTCALL.BBS and USERS.BBS is the reference (goal: at
//     most 1.3 times it at 1M calls x 100k users and 100k calls x 1k users);
//   - the table in place: cat of LASTCALL.BBS and TOLVEN.DAT is the reference (goal: at most
//     1.2 times it at those sizes);
//   - 1k calls and 1k users, table in place (goal: under 3 ms), beside the start and end of a
//     program that does nothing (/bin/true), the floor of any process start on the machine.
// The page cache holds the files in every case; the door is killed once the page is there, and
// the console socket it leaves so is removed outside the timing, as a door that ends removes it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "bench/door_board.h"

namespace {

using tolven::bench::DoorBoard;

const DoorBoard& BoardOf(const benchmark::State& state) {
  static std::map<std::pair<std::int64_t, std::int64_t>, std::unique_ptr<DoorBoard>> boards;
  auto& board = boards[{state.range(0), state.range(1)}];
  if (!board) {
    board =
        std::make_unique<DoorBoard>(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  }
  return *board;
}

bool RunToFirstPage(const DoorBoard& board) {
  tolven::bench::RunningDoor door = tolven::bench::StartDoor(board);
  if (door.pid < 0) return false;
  const bool complete = tolven::bench::ReadToFirstPage(door);
  tolven::bench::EndDoor(door);
  return complete;
}

void RemoveConsoleSocket(const DoorBoard& board) { std::filesystem::remove(board.ConsoleDir() + "/node1.sock"); }

// cat of `files` of the board, into /dev/null, started and waited for.
bool Cat(const DoorBoard& board, std::vector<std::string> files) {
  std::vector<std::string> argv{"cat"};
  for (const std::string& file : files) argv.push_back(board.File(file));
  const pid_t pid = tolven::bench::Spawn("/bin/cat", argv, {}, {}, -1, "/dev/null");
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The caller table is in place: the first run, if need be, builds it.
const DoorBoard& WithTable(const DoorBoard& board) {
  if (!std::filesystem::exists(board.File("TOLVEN.DAT"))) RunToFirstPage(board);
  RemoveConsoleSocket(board);
  return board;
}

void FirstPage_TableToBuild(benchmark::State& state) {
  const DoorBoard& board = BoardOf(state);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(board.File("TOLVEN.DAT"));
    RemoveConsoleSocket(board);
    state.ResumeTiming();
    if (!RunToFirstPage(board)) state.SkipWithError("no first page");
  }
}

void Cat_LogAndUsers(benchmark::State& state) {
  const DoorBoard& board = BoardOf(state);
  for (auto _ : state) {
    if (!Cat(board, {"LASTCALL.BBS", "USERS.BBS"})) state.SkipWithError("cat failed");
  }
}

void FirstPage_TablePresent(benchmark::State& state) {
  const DoorBoard& board = WithTable(BoardOf(state));
  for (auto _ : state) {
    state.PauseTiming();
    RemoveConsoleSocket(board);
    state.ResumeTiming();
    if (!RunToFirstPage(board)) state.SkipWithError("no first page");
  }
}

void Cat_LogAndTable(benchmark::State& state) {
  const DoorBoard& board = WithTable(BoardOf(state));
  for (auto _ : state) {
    if (!Cat(board, {"LASTCALL.BBS", "TOLVEN.DAT"})) state.SkipWithError("cat failed");
  }
}

void GrowthSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"calls", "users"})
      ->ArgsProduct({{1'000, 10'000, 100'000, 1'000'000}, {1'000, 10'000, 100'000}})
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}
BENCHMARK(FirstPage_TableToBuild)->Apply(GrowthSizes);
BENCHMARK(Cat_LogAndUsers)->Apply(GrowthSizes);
BENCHMARK(FirstPage_TablePresent)->Apply(GrowthSizes);
BENCHMARK(Cat_LogAndTable)->Apply(GrowthSizes);

void StartOfAnEmptyProgram(benchmark::State& state) {
  for (auto _ : state) {
    const pid_t pid = tolven::bench::Spawn("/bin/true", {"true"}, {}, {}, -1, "/dev/null");
    if (pid < 0) state.SkipWithError("no /bin/true");
    ::waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(StartOfAnEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
