// What a door costs while it waits for the caller's key: five seconds of the key-wait loop
// (CharReady, then the idle wait) on each kind of link, with no key coming. The counter
// cpu_percent is the processor time used in per cent of one core; the goal is below 0.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console/clock.h"
#include "platform/ports/port_link.h"
#include "runtime/doorrun/reset.h"
#include "runtime/serial/port.h"

namespace {

using namespace tolven;
using platform::port::Descriptor;

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opens port 0 on `link` and waits five seconds for a key that never comes.
void WaitForKey(benchmark::State& state, const std::string& link) {
  ::setenv("DOOR_COM1", link.c_str(), 1);
  serial::SetPortNumber(0);
  serial::OpenPort();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      if (serial::CharReady()) serial::ReadChar();
      platform::IdleWait();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpuStart) / wall;
  }
  ResetRuntimeState();
  ::unsetenv("DOOR_COM1");
}

void IdleOnDescriptor(benchmark::State& state) {
  ResetRuntimeState();
  int pair[2];
  ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
  Descriptor caller(pair[1]);
  WaitForKey(state, "fd:" + std::to_string(pair[0]));
}

void IdleOnTelnet(benchmark::State& state) {
  ResetRuntimeState();
  Descriptor probe(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe.Get(), reinterpret_cast<sockaddr*>(&address), &length);
  probe.Reset();
  Descriptor caller;
  std::thread client([&] {
    for (int attempt = 0; attempt < 500 && !caller.Valid(); ++attempt) {
      Descriptor s(::socket(AF_INET, SOCK_STREAM, 0));
      if (::connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        caller = std::move(s);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  });
  // OpenPort (inside WaitForKey) waits for this caller, who tries until the door listens.
  WaitForKey(state, "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  client.join();
}

void IdleOnSerialLine(benchmark::State& state) {
  ResetRuntimeState();
  Descriptor master(::posix_openpt(O_RDWR | O_NOCTTY));
  ::grantpt(master.Get());
  ::unlockpt(master.Get());
  WaitForKey(state, ::ptsname(master.Get()));
}

BENCHMARK(IdleOnDescriptor)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(IdleOnTelnet)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(IdleOnSerialLine)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
