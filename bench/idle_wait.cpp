// CPU used while the door waits for a key that never comes: the ReadKey loop (poll the
// keyboard, draw, idle wait) on the real clock without a console (DOOR_CONSOLE=none), for
// five seconds. The goal is below 0.5 % of one core.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/console_start.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void IdleWaitForAKey(benchmark::State& state) {
  setenv("DOOR_CONSOLE", "none", 1);
  tolven::platform::StartConsole();
  double cpu = 0, wall = 0, waits = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      benchmark::DoNotOptimize(tolven::platform::KeyPressed());
      tolven::platform::RefreshConsole(true);
      tolven::platform::IdleWait();
      ++waits;
    }
    cpu += CpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / wall;
  state.counters["idle_waits_per_second"] = waits / wall;
  tolven::platform::StopConsole();
}
BENCHMARK(IdleWaitForAKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
