// A soak: one list door on the sample board, its caller on a socket pair, for two hours of
// simulated time (a fake clock that moves a tick at every idle wait of the door). The caller
// pages every ten seconds and looks at the statistics once a minute, the sysop presses hot keys
// (status pages, a minute more and less) every half minute and a node message arrives every
// thirty seconds. The door's resident memory
// and its open descriptors after the first minute and at the end are reported: a door that
// keeps running for hours must hold them level.
//
// BM_SoakTwoHoursTelnetAndConsole runs the same two hours on a telnet link (connect:...,telnet)
// whose caller negotiates options at every tick, with a console attached to the door's socket
// for part of every minute and detached again, and a console listing the door once a minute.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "door/call_log.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "door/list_screen.h"
#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/console_wire.h"
#include "platform/console/run_main.h"
#include "platform/console/wait_sources.h"
#include "platform/dos/dos.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/exit_info.h"
#include "tools/lib/bbs_writer.h"
#include "tools/lib/sample_bbs.h"

namespace {

using namespace tolven;
namespace fs = std::filesystem;

constexpr std::uint32_t kTicksPerMinute = 1092;
constexpr std::uint32_t kSoakTicks = 120 * kTicksPerMinute;
constexpr std::uint32_t kCallerKeyEvery = 182;  // ten seconds
constexpr std::uint32_t kSysopKeyEvery = 546;   // thirty seconds
constexpr std::uint32_t kMessageEvery = 546;
constexpr std::string_view kMessageEnd = " from node 2";
// Telnet negotiations the caller sends at every tick: DO NAWS, WILL TTYPE, DONT ECHO, DO SGA.
constexpr std::string_view kNegotiations = "\xFF\xFD\x1F\xFF\xFB\x18\xFF\xFE\x01\xFF\xFD\x03";
// Within each minute: a console attaches, a console lists the door, the first one detaches.
constexpr std::uint32_t kAttachAt = 300, kListAt = 500, kDetachAt = 800;

struct Usage {
  double residentKiB = 0;
  double descriptors = 0;
};

Usage Measure() {
  Usage usage;
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  usage.residentKiB = static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    (void)fd;
    ++usage.descriptors;
  }
  return usage;
}

// The fake clock, which also plays the caller, the sysop and the other nodes as time passes.
// With `flushSources`, each idle wait first does what a real one does before it sleeps: every
// wait source writes out what it holds (the consoles get their pictures).
class SoakClock : public platform::FakeClock {
 public:
  SoakClock(std::function<void(std::uint32_t)> onTick, bool flushSources)
      : onTick_(std::move(onTick)), flushSources_(flushSources) {}
  void IdleWait() override {
    if (flushSources_) platform::FlushWaitSourcesBeforeWait();
    FakeClock::IdleWait();
    onTick_(++ticks_);
  }

 private:
  std::function<void(std::uint32_t)> onTick_;
  bool flushSources_;
  std::uint32_t ticks_ = 0;
};

int ConnectConsole(const fs::path& socket) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void SendMessage(int fd, platform::wire::Type type, std::string_view payload = {}) {
  std::string message;
  platform::wire::Append(message, type, payload);
  (void)!::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
}

// Reads and drops what has come; the bytes read.
std::uint64_t Drain(int fd) {
  std::uint64_t total = 0;
  char bytes[65536];
  for (ssize_t n; (n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0;) total += static_cast<std::uint64_t>(n);
  return total;
}

// A port on the loopback that listens for the door's connect: link.
int ListenOnLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

void Soak(benchmark::State& state, bool telnetAndConsole) {
  char pattern[] = "/tmp/tolven-soak-XXXXXX";
  const fs::path board = ::mkdtemp(pattern);
  tools::WriteSampleBbs(board, {.baud = 19200, .comPort = 1, .nodes = 1});
  const fs::path node = board / tools::SampleNodeDir(1);
  auto drop = tools::ReadRecords<state::ExitInfo>(node / "EXITINFO.BBS");
  drop.at(0).set(state::ExitInfo::timeLeft, std::uint16_t{600});
  tools::WriteRecords(node / "EXITINFO.BBS", drop);

  int caller = -1, listener = -1;
  if (telnetAndConsole) {
    std::uint16_t port = 0;
    listener = ListenOnLoopback(port);
    if (listener < 0) {
      state.SkipWithError("cannot listen on the loopback");
      return;
    }
    ::setenv("DOOR_COM1", ("connect:127.0.0.1:" + std::to_string(port) + ",telnet").c_str(), 1);
  } else {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
    caller = pair[1];
    ::fcntl(caller, F_SETFL, O_NONBLOCK);
    ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  }
  ::setenv("DOOR_CONSOLE", "none", 1);
  ::setenv("DOOR_CONSOLE_DIR", board.c_str(), 1);
  ::setenv("RA", tools::DosFormPath(board.string()).c_str(), 1);
  const fs::path startDir = fs::current_path();
  fs::current_path(node);

  Usage firstMinute, end;
  std::uint64_t received = 0;
  std::string tail;  // the caller's last bytes, where a message's end may begin
  int messages = 0, messagesShown = 0;
  int console = -1, attaches = 0, listings = 0;
  std::uint64_t consoleBytes = 0;
  SoakClock clock(
      [&](std::uint32_t tick) {
        // The door connected to the listener as it opened its link, before its first wait.
        if (caller < 0) caller = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
        if (caller < 0) return;
        if (telnetAndConsole) {
          (void)!::send(caller, kNegotiations.data(), kNegotiations.size(), MSG_NOSIGNAL);
          const std::uint32_t inMinute = tick % kTicksPerMinute;
          if (inMinute == kAttachAt && (console = ConnectConsole(board / "node1.sock")) >= 0) {
            SendMessage(console, platform::wire::Type::Attach);
            SendMessage(console, platform::wire::Type::WindowSize, platform::wire::EncodeWindowSize(27, 80));
            ++attaches;
          }
          if (console >= 0) consoleBytes += Drain(console);
          if (inMinute == kDetachAt && console >= 0) {
            ::close(console);
            console = -1;
          }
          if (inMinute == kListAt) {
            if (const int lister = ConnectConsole(board / "node1.sock"); lister >= 0) {
              ::close(lister);
              ++listings;
            }
          }
        }
        char bytes[65536];
        for (ssize_t n; (n = ::read(caller, bytes, sizeof bytes)) > 0;) {
          received += static_cast<std::uint64_t>(n);
          tail.append(bytes, static_cast<std::size_t>(n));
          for (std::size_t at = tail.find(kMessageEnd); at != std::string::npos; at = tail.find(kMessageEnd, at + 1))
            ++messagesShown;
          // What is kept is too short to hold a whole match, so none is counted twice.
          tail.erase(0, tail.size() > kMessageEnd.size() - 1 ? tail.size() - (kMessageEnd.size() - 1) : 0);
        }
        if (tick % kCallerKeyEvery == 0) {
          const char key = (tick / kCallerKeyEvery) % 2 == 0 ? '>' : '<';
          ::write(caller, &key, 1);
        }
        // Once a minute the statistics screen and back, between two paging keys (the statistics
        // screen takes no paging key): its clear screen shows the node messages.
        if (tick % kTicksPerMinute == 100) ::write(caller, "S", 1);
        if (tick % kTicksPerMinute == 150) ::write(caller, "\r", 1);
        static const std::string kSysopKeys[] = {std::string("\0\x3C", 2), std::string("\0\x3B", 2),
                                                 std::string("\0\x48", 2), std::string("\0\x50", 2)};
        if (tick % kSysopKeyEvery == 91) platform::PushKeys(kSysopKeys[(tick / kSysopKeyEvery) % 4]);
        if (tick % kMessageEvery == 273) {
          std::ofstream(board / "NODE1.RA", std::ios::app) << "Message " << ++messages << kMessageEnd << "\r\n";
        }
        if (tick == kTicksPerMinute) firstMinute = Measure();
        if (tick == kSoakTicks) {
          end = Measure();
          ::write(caller, "Q", 1);
        }
      },
      telnetAndConsole);

  for (auto _ : state) {
    ResetRuntimeState();
    door::ResetDoorState();
    platform::SetClock(&clock);
    const int exitCode = platform::RunMain([&] {
      doorrun::InitRuntime();
      state::Door.ProgramDir = std::string_view(tools::DosFormPath(board.string() + "/"));
      doorrun::StartDoor();
      state::Drop.AnsiMode = true;
      door::ReadControlFile();
      door::ScanCallLog();
      door::RunListLoop();
      platform::Halt(0);
    });
    if (exitCode != 0) state.SkipWithError("the door did not end normally");
  }
  state.counters["rss_kib_after_1min"] = firstMinute.residentKiB;
  state.counters["rss_kib_at_2h"] = end.residentKiB;
  state.counters["fds_after_1min"] = firstMinute.descriptors;
  state.counters["fds_at_2h"] = end.descriptors;
  state.counters["caller_bytes"] = static_cast<double>(received);
  state.counters["node_messages"] = messages;
  state.counters["node_messages_shown"] = messagesShown;
  if (telnetAndConsole) {
    state.counters["console_attaches"] = attaches;
    state.counters["console_listings"] = listings;
    state.counters["console_bytes"] = static_cast<double>(consoleBytes);
  }

  ResetRuntimeState();
  door::ResetDoorState();
  fs::current_path(startDir);
  if (console >= 0) ::close(console);
  ::close(caller);
  if (listener >= 0) ::close(listener);
  std::error_code ignored;
  fs::remove_all(board, ignored);
}
void BM_SoakTwoHours(benchmark::State& state) { Soak(state, false); }
void BM_SoakTwoHoursTelnetAndConsole(benchmark::State& state) { Soak(state, true); }
BENCHMARK(BM_SoakTwoHours)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoakTwoHoursTelnetAndConsole)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
