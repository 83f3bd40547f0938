// Output throughput on an ANSI corpus (about 4 MiB of generated code page 437 art: colour
// changes every 8 to 15 characters, cursor positions, line ends; no bytes 80h-9Fh, which
// libvterm would take as C1 controls):
//   - the whole output device (AVATAR recogniser, inline codes, send, local render) for an
//     ANSI caller, to a port driver that discards,
//   - the same device into a real link: the fd: link on a socket pair whose other end takes
//     everything, also with the ",xterm" layer, and that socket pair taking the corpus in
//     plain 4 KiB writes (the limit),
//   - the local ANSI renderer alone,
//   - libvterm with its screen layer, 80 x 25, for comparison.
// Goals: the local renderer at least 8 times libvterm's throughput; the device into the
// socket pair at least 3 times libvterm and at least 0.3 times the plain 4 KiB writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench/drained_socket.h"
#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/ports/port_driver.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"

#ifdef TOLVEN_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

using namespace tolven;

constexpr std::size_t kCorpusBytes = 4 << 20;
constexpr std::size_t kWriteSize = 255;  // a door writes texts of up to 255 characters

const std::string& Corpus() {
  static const std::string corpus = [] {
    std::mt19937 rng(1995);
    auto uniform = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Art-like bytes: blocks and shades, line drawing, and some letters.
    const std::string glyphs =
        "\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF\xC4\xCD\xB3\xBA\xDA\xBF\xC0\xD9\xC9\xBB\xC8\xBC\xFE\xF9\xFA"
        "  ...::oO#@abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string s;
    s.reserve(kCorpusBytes + 256);
    int column = 1;
    while (s.size() < kCorpusBytes) {
      s += "\x1b[" + std::to_string(uniform(0, 1)) + ";" + std::to_string(30 + uniform(0, 7)) + ";" +
           std::to_string(40 + uniform(0, 7)) + "m";
      for (int n = uniform(8, 15); n > 0; --n) {
        s += glyphs[static_cast<std::size_t>(uniform(0, static_cast<int>(glyphs.size()) - 1))];
        if (++column > 79) {
          s += "\r\n";
          column = 1;
        }
      }
      if (uniform(0, 9) == 0) {
        const int row = uniform(1, 25);
        column = uniform(1, 70);
        s += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
      }
    }
    return s;
  }();
  return corpus;
}

// The caller's link that takes everything and shows a carrier.
class DiscardingPort : public platform::PortDriver {
 public:
  std::uint16_t Initialize() override { return platform::kFossilSignature; }
  void Deinitialize() override {}
  std::uint16_t Status() override { return platform::kStatusCarrier | platform::kStatusOutputEmpty; }
  void Transmit(std::uint8_t ch) override { benchmark::DoNotOptimize(ch); }
  std::uint8_t Receive() override { return 0; }
  void PurgeOutput() override {}
  void SetDtr(bool) override {}
  void SetBreak(bool) override {}
};

// The port's driver is the discarding one, or with `link` set the one DOOR_COM1 names.
void StartAnsiDoor(platform::FakeClock& clock, const std::string& link = {}) {
  ResetRuntimeState();
  platform::SetClock(&clock);  // time stands still: no minutes charged, no idle time-out
  state::Drop.exitInfo.set(state::ExitInfo::statusPage, std::uint8_t{10});
  state::Drop.exitInfo.set(state::ExitInfo::timeLeft, std::uint16_t{1000});
  state::Drop.exitInfo.set(state::ExitInfo::baud, std::uint16_t{38400});
  state::Drop.AnsiMode = true;
  state::Door.DoorStarted = true;
  if (link.empty()) {
    serial::SetDriverFactory([](std::uint16_t) { return std::make_unique<DiscardingPort>(); });
  } else {
    ::setenv("DOOR_COM1", link.c_str(), 1);
  }
  serial::SetPortNumber(0);
  serial::OpenPort();
  ::unsetenv("DOOR_COM1");
  output::InstallOutputDevice();
}

void WriteCorpus(std::string_view corpus) {
  for (std::size_t at = 0; at < corpus.size(); at += kWriteSize) output::Write(corpus.substr(at, kWriteSize));
}

void WholeDevice(benchmark::State& state) {
  platform::FakeClock clock;
  StartAnsiDoor(clock);
  const std::string_view corpus = Corpus();
  for (auto _ : state) WriteCorpus(corpus);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  ResetRuntimeState();
}
BENCHMARK(WholeDevice)->Unit(benchmark::kMillisecond);

// Argument 1: the link is "fd:N,xterm", which follows the caller's cursor in every byte. The
// few bytes it adds are not counted, and the wait for the caller takes the corpus's size.
void WholeDeviceIntoSocketPair(benchmark::State& state) {
  bench::DrainedSocketPair pair;
  if (!pair.Valid()) {
    state.SkipWithError("no socket pair");
    return;
  }
  platform::FakeClock clock;
  const bool xterm = state.range(0) == 1;
  state.SetLabel(xterm ? ",xterm" : "no suffix");
  StartAnsiDoor(clock, pair.HandOver() + (xterm ? ",xterm" : ""));
  const std::string_view corpus = Corpus();
  std::uint64_t sent = 0;
  for (auto _ : state) {
    WriteCorpus(corpus);
    serial::DrainOutput();
    sent += corpus.size();
    pair.WaitForReceived(sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  ResetRuntimeState();  // closes the door's end
}
BENCHMARK(WholeDeviceIntoSocketPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainWritesOf4KiB(benchmark::State& state) { bench::MeasurePlainWrites(state, Corpus()); }
BENCHMARK(PlainWritesOf4KiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void LocalRenderer(benchmark::State& state) {
  platform::FakeClock clock;
  StartAnsiDoor(clock);
  const std::string_view corpus = Corpus();
  for (auto _ : state) {
    for (std::size_t at = 0; at < corpus.size(); at += kWriteSize) {
      output::RenderLocalText(corpus.substr(at, kWriteSize));
    }
    benchmark::DoNotOptimize(platform::Screen.rows.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  ResetRuntimeState();
}
BENCHMARK(LocalRenderer)->Unit(benchmark::kMillisecond);

#ifdef TOLVEN_HAVE_VTERM
void Libvterm(benchmark::State& state) {
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const std::string_view corpus = Corpus();
  for (auto _ : state) {
    for (std::size_t at = 0; at < corpus.size(); at += kWriteSize) {
      const std::string_view piece = corpus.substr(at, kWriteSize);
      vterm_input_write(vt, piece.data(), piece.size());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  vterm_free(vt);
}
BENCHMARK(Libvterm)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
