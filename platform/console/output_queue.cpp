#include "platform/console/output_queue.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tolven::platform {

void OutputQueue::Append(std::string_view bytes) {
  if (pending_.empty()) lastProgress_ = std::chrono::steady_clock::now();
  pending_.append(bytes);
}

bool OutputQueue::Flush() {
  std::size_t done = 0;
  bool healthy = true;
  while (done < pending_.size()) {
    // send() on a socket never raises SIGPIPE; write() serves terminals and pipes.
    ssize_t n = -1;
    if (!notSocket_) {
      n = ::send(fd_, pending_.data() + done, pending_.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
      notSocket_ = n < 0 && errno == ENOTSOCK;
    }
    if (notSocket_) n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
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
