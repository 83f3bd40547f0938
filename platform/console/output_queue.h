// Output to a console that must never hold the door up: bytes are written without blocking,
// and what the descriptor does not take yet waits here. A writer checks Empty() before it
// queues the next picture, so a console that does not keep up skips pictures instead of
// queueing them: the queue never holds more than one picture and the small messages beside it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tolven::platform {

class OutputQueue {
 public:
  explicit OutputQueue(int fd = -1) : fd_(fd) {}
  void SetFd(int fd) {
    fd_ = fd;
    notSocket_ = false;
  }

  void Append(std::string_view bytes);
  // Writes what the descriptor takes now; false when it has failed for good.
  bool Flush();
  void Clear() { pending_.clear(); }
  bool Empty() const { return pending_.empty(); }
  std::size_t Size() const { return pending_.size(); }
  // How long the queue has waited without a byte taken (zero while empty).
  std::chrono::steady_clock::duration Stalled(std::chrono::steady_clock::time_point now) const;

 private:
  int fd_;
  bool notSocket_ = false;
  std::string pending_;
  std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace tolven::platform
