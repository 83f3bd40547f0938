/*
 * Keeps unsent bytes in order and times the wait: Append starts the clock, Flush restarts it on
 * progress, Stalled reads it.
 */
#include "platform/console/output_queue.h"

#include <sys/socket.h>

#include <cerrno>

#include "platform/dos/system_calls.h"

namespace tolven::platform {

void OutputQueue::Append(std::string_view bytes) {
  // Appending to a stuck queue leaves the clock alone, or new bytes would hide the stall.
  if (pending_.empty()) lastProgress_ = std::chrono::steady_clock::now();
  pending_.append(bytes);
}

bool OutputQueue::Flush() {
  std::size_t done = 0;
  bool healthy = true;
  while (done < pending_.size()) {
    // send() on a socket never raises SIGPIPE; write() serves terminals and pipes.
    const char* from = pending_.data() + done;
    const std::size_t size = pending_.size() - done;
    ssize_t n = -1;
    if (!notSocket_) {
      n = sys::RetryOnInterrupt([&] { return sys::Send(fd_, from, size, MSG_DONTWAIT | MSG_NOSIGNAL); });
      notSocket_ = n < 0 && errno == ENOTSOCK;
    }
    // write() takes no MSG_DONTWAIT: the descriptor must already be O_NONBLOCK, or this can block.
    if (notSocket_) n = sys::RetryOnInterrupt([&] { return sys::Write(fd_, from, size); });
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // Only a full descriptor counts as healthy here; a zero return is a failure.
    healthy = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    break;
  }
  if (done > 0) {
    pending_.erase(0, done);
    lastProgress_ = std::chrono::steady_clock::now();
  }
  return healthy;
}

std::chrono::steady_clock::duration OutputQueue::Stalled(std::chrono::steady_clock::time_point now) const {
  if (pending_.empty()) return {};
  return now - lastProgress_;
}

}  // namespace tolven::platform
