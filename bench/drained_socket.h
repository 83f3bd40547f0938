// A caller who takes everything at once: one end of a socket pair for the door, and a thread
// that reads and drops whatever arrives at the other. A measured run ends when the caller has
// received all it was sent (WaitForReceived), so the link's writes are part of what is timed.
// PlainWrites is the limit to compare with: the same bytes written straight into such a socket
// pair in writes of 4 KiB.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace tolven::bench {

class DrainedSocketPair {
 public:
  DrainedSocketPair() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    doorFd_ = pair[0];
    callerFd_ = pair[1];
    reader_ = std::thread([this] {
      static char buffer[1 << 16];
      for (;;) {
        const ssize_t n = ::read(callerFd_, buffer, sizeof buffer);
        if (n <= 0) break;
        received_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
      }
    });
  }
  ~DrainedSocketPair() {
    if (callerFd_ < 0) return;
    ::shutdown(callerFd_, SHUT_RDWR);
    reader_.join();
    ::close(callerFd_);
    if (doorFd_ >= 0 && !handedOver_) ::close(doorFd_);
  }
  DrainedSocketPair(const DrainedSocketPair&) = delete;
  DrainedSocketPair& operator=(const DrainedSocketPair&) = delete;

  bool Valid() const { return callerFd_ >= 0; }
  int DoorFd() const { return doorFd_; }
  // The door's link setting; the door's end then belongs to the link, which closes it.
  std::string HandOver() {
    handedOver_ = true;
    return "fd:" + std::to_string(doorFd_);
  }
  std::uint64_t Received() const { return received_.load(std::memory_order_acquire); }
  void WaitForReceived(std::uint64_t total) const {
    while (Received() < total) std::this_thread::yield();
  }

 private:
  int doorFd_ = -1, callerFd_ = -1;
  bool handedOver_ = false;
  std::atomic<std::uint64_t> received_{0};
  std::thread reader_;
};

// Writes `bytes` into the door's end in writes of at most 4 KiB.
inline void PlainWrites(const DrainedSocketPair& pair, std::string_view bytes) {
  constexpr std::size_t kWrite = 4096;
  while (!bytes.empty()) {
    const ssize_t n = ::write(pair.DoorFd(), bytes.data(), std::min(kWrite, bytes.size()));
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The limit to compare with, as a benchmark body: `bytes` written into a drained socket pair in
// 4 KiB writes, each run ending once the caller has them all.
inline void MeasurePlainWrites(benchmark::State& state, std::string_view bytes) {
  DrainedSocketPair pair;
  if (!pair.Valid()) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::uint64_t sent = 0;
  for (auto _ : state) {
    PlainWrites(pair, bytes);
    sent += bytes.size();
    pair.WaitForReceived(sent);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));
}

}  // namespace tolven::bench
