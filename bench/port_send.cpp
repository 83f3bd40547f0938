// Sending text to the caller: serial::SendString through the fd: link into a socket pair whose
// other end a reader thread drains. Each byte costs a status request and a transmit call, as
// on a FOSSIL driver; the goal is at least 200 MB/s.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ports/port_link.h"
#include "runtime/reset.h"
#include "runtime/serial/port.h"

namespace {

using namespace tolven;

void SendStringThroughDescriptorLink(benchmark::State& state) {
  ResetRuntimeState();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  platform::port::Descriptor reader(pair[1]);
  ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  serial::SetPortNumber(0);
  serial::OpenPort();

  std::atomic<bool> done{false};
  std::thread drain([&] {
    char buffer[1 << 16];
    while (!done.load(std::memory_order_relaxed) && ::read(reader.Get(), buffer, sizeof buffer) > 0) {
    }
  });

  std::string text;
  for (int i = 0; i < 255; ++i) text.push_back(static_cast<char>(' ' + i % 95));
  for (auto _ : state) {
    for (int i = 0; i < 64; ++i) serial::SendString(text);
  }
  serial::DrainOutput();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64 * 255);

  done = true;
  ResetRuntimeState();  // closes the door's end, which ends the reader
  drain.join();
  ::unsetenv("DOOR_COM1");
}
BENCHMARK(SendStringThroughDescriptorLink);

}  // namespace

BENCHMARK_MAIN();
