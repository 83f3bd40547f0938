// Doors that wait for a key that never comes: N copies of the built tolven program, each on a
// board of its own with a caller on a socket pair, started, shown their first page and then left
// alone for a minute and a second, so that every door charges its caller a minute and looks
// at the idle time once in the window. Reported over that window, from /proc:
//   - cpu_percent_of_one_core: the CPU time all N doors took together (every thread's run time
//     from schedstat, in nanoseconds), as a share of one core (goal for 250: at most 2 %);
//   - cpu_percent_per_door (goal: at most 0.01 %) and wake_ups_per_second_per_door (every
//     context switch of every thread; goal: at most 1);
//   - private_kB_per_door: memory no other process shares (Private_Clean + Private_Dirty of
//     smaps_rollup; goal: at most 500) and pss_kB_per_door, each door's share of all it maps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/door_board.h"

namespace {

using tolven::bench::DoorBoard;
using tolven::bench::RunningDoor;

constexpr auto kWindow = std::chrono::seconds(61);

struct Taken {
  double cpuNanoseconds = 0;
  double contextSwitches = 0;
};

// What every thread of `pid` has taken so far.
Taken TakenBy(pid_t pid) {
  Taken taken;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double runNanoseconds = 0;
    if (schedstat >> runNanoseconds) taken.cpuNanoseconds += runNanoseconds;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      for (const std::string_view field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        if (line.starts_with(field)) taken.contextSwitches += std::stod(line.substr(field.size()));
      }
    }
  }
  return taken;
}

// A field of smaps_rollup in kB.
double RollupKilobytes(pid_t pid, std::string_view field) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  double total = 0;
  for (std::string line; std::getline(rollup, line);) {
    if (!line.starts_with(field)) continue;
    std::istringstream value(line.substr(field.size()));
    double kilobytes = 0;
    value >> kilobytes;
    total += kilobytes;
  }
  return total;
}

const DoorBoard& Board(std::size_t i) {
  static std::vector<std::unique_ptr<DoorBoard>> boards;
  while (boards.size() <= i) boards.push_back(std::make_unique<DoorBoard>(100, 100));
  return *boards[i];
}

void IdleDoors(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < count; ++i) Board(i);
  double cpu = 0, switches = 0, privateKb = 0, pssKb = 0, seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<RunningDoor> doors;
    for (std::size_t i = 0; i < count; ++i) {
      std::filesystem::remove(Board(i).ConsoleDir() + "/node1.sock");
      doors.push_back(tolven::bench::StartDoor(Board(i)));
    }
    bool allShown = true;
    for (const RunningDoor& door : doors) allShown = allShown && door.pid > 0 && tolven::bench::ReadToFirstPage(door);
    if (!allShown) state.SkipWithError("a door showed no first page");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // what follows the page is done
    state.ResumeTiming();

    std::vector<Taken> before;
    for (const RunningDoor& door : doors) before.push_back(TakenBy(door.pid));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kWindow);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < doors.size(); ++i) {
      const Taken after = TakenBy(doors[i].pid);
      cpu += after.cpuNanoseconds - before[i].cpuNanoseconds;
      switches += after.contextSwitches - before[i].contextSwitches;
      privateKb += RollupKilobytes(doors[i].pid, "Private_Clean:") + RollupKilobytes(doors[i].pid, "Private_Dirty:");
      pssKb += RollupKilobytes(doors[i].pid, "Pss:");
    }

    state.PauseTiming();
    for (RunningDoor& door : doors) tolven::bench::EndDoor(door);
    state.ResumeTiming();
  }
  const double doorSeconds = seconds * static_cast<double>(count);
  const double samples = static_cast<double>(state.iterations() * count);
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / 1e9 / seconds;
  state.counters["cpu_percent_per_door"] = 100.0 * cpu / 1e9 / doorSeconds;
  state.counters["wake_ups_per_second_per_door"] = switches / doorSeconds;
  state.counters["private_kB_per_door"] = privateKb / samples;
  state.counters["pss_kB_per_door"] = pssKb / samples;
}
BENCHMARK(IdleDoors)->ArgName("doors")->Arg(250)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
