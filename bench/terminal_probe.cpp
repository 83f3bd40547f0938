// What the ",auto" probe adds to the start of a call: opening the caller's link with the probe,
// for a terminal that answers at once (an xterm-class UTF-8 one, answering from a thread on
// the other end of a socket pair) and for one that never answers (the default wait), beside
// opening the same link without the suffix.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ports/port_link.h"
#include "runtime/doorrun/reset.h"
#include "runtime/serial/port.h"

namespace {

using namespace tolven;
using platform::port::Descriptor;

// Answers each cursor-position request as an xterm-class UTF-8 terminal would.
void Answer(int fd, const std::atomic<bool>& stop) {
  static constexpr const char* kAnswers[] = {"\x1b[1;1R", "\x1b[1;2R", "\x1b[1;80R"};
  std::string seen;
  std::size_t answered = 0;
  while (!stop) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    seen.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at; answered < 3 && (at = seen.find("\x1b[6n")) != std::string::npos;) {
      seen.erase(0, at + 4);
      const std::string answer = kAnswers[answered++];
      static_cast<void>(::write(fd, answer.data(), answer.size()));
    }
  }
}

void Open(benchmark::State& state, const std::string& suffixes, bool answering) {
  for (auto _ : state) {
    state.PauseTiming();
    ResetRuntimeState();
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    Descriptor caller(pair[1]);
    std::atomic<bool> stop = false;
    std::thread terminal;
    if (answering) terminal = std::thread(Answer, caller.Get(), std::cref(stop));
    ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0]) + suffixes).c_str(), 1);
    serial::SetPortNumber(0);
    state.ResumeTiming();
    if (!serial::OpenPort()) state.SkipWithError("the link did not open");
    state.PauseTiming();
    stop = true;
    if (terminal.joinable()) terminal.join();
    ResetRuntimeState();
    state.ResumeTiming();
  }
  ::unsetenv("DOOR_COM1");
}

void OpenWithoutProbe(benchmark::State& state) { Open(state, "", false); }
void OpenWithProbeAnsweredAtOnce(benchmark::State& state) { Open(state, ",auto", true); }
void OpenWithProbeNeverAnswered(benchmark::State& state) {
  ::unsetenv("DOOR_PROBE_WAIT");
  Open(state, ",auto", false);
}

BENCHMARK(OpenWithoutProbe)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenWithProbeAnsweredAtOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenWithProbeNeverAnswered)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
