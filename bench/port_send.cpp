// Sending text to the caller: serial::SendString of 255-byte texts through the fd: link into a
// socket pair whose other end takes everything, beside the same socket pair taking the same
// bytes in plain 4 KiB writes. The goal: SendString at least as fast as the plain writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/drained_socket.h"
#include "runtime/doorrun/reset.h"
#include "runtime/serial/port.h"

namespace {

using namespace tolven;

constexpr int kTextsPerRun = 4096;  // about 1 MiB a run

const std::string& Text() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; i < 255; ++i) t.push_back(static_cast<char>(' ' + i % 95));
    return t;
  }();
  return text;
}

void SendStringThroughDescriptorLink(benchmark::State& state) {
  ResetRuntimeState();
  bench::DrainedSocketPair pair;
  if (!pair.Valid()) {
    state.SkipWithError("no socket pair");
    return;
  }
  ::setenv("DOOR_COM1", pair.HandOver().c_str(), 1);
  serial::SetPortNumber(0);
  serial::OpenPort();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTextsPerRun; ++i) serial::SendString(Text());
    serial::DrainOutput();
    sent += std::uint64_t{kTextsPerRun} * Text().size();
    pair.WaitForReceived(sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));
  ResetRuntimeState();  // closes the door's end
  ::unsetenv("DOOR_COM1");
}
BENCHMARK(SendStringThroughDescriptorLink)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PlainWritesOf4KiB(benchmark::State& state) {
  std::string run;
  for (int i = 0; i < kTextsPerRun; ++i) run += Text();
  bench::MeasurePlainWrites(state, run);
}
BENCHMARK(PlainWritesOf4KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
