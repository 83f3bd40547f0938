/*
 * Carries messages over a Unix stream socket, where one read may bring part of a message or
 * several. ReadAvailable feeds the received bytes to in_, which hands out messages through Take or
 * Next. Next does its own waiting, while a caller with its own poll loop pairs ReadAvailable with
 * Take. Once closed_ is set it stays set, but messages already buffered can still be taken.
 */
#include "tools/console/door_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/system_calls.h"

namespace tolven::console {

DoorLink::DoorLink(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The closing zero must fit too, so a path as long as the field is already too long.
  if (path.size() >= sizeof address.sun_path) {
    error_ = "the name is too long";
    return;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  fd_ = platform::sys::Socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ >= 0 && platform::sys::Connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return;
  // errno is read before Close, which could change it.
  error_ = errno == ECONNREFUSED ? "no door answers there" : std::strerror(errno);
  if (fd_ >= 0) platform::sys::Close(fd_);
  fd_ = -1;
}

DoorLink::~DoorLink() {
  if (fd_ >= 0) platform::sys::Close(fd_);
}

void DoorLink::Send(platform::wire::Type type, std::string_view payload) {
  std::string message;
  platform::wire::Append(message, type, payload);
  for (std::size_t done = 0; done < message.size();) {
    // The socket may accept only part of the message, hence the loop. MSG_NOSIGNAL turns a closed
    // connection into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = platform::sys::RetryOnInterrupt(
        [&] { return platform::sys::Send(fd_, message.data() + done, message.size() - done, MSG_NOSIGNAL); });
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// One read at a time: the messages are taken before the next, so a door that sends without
// end holds this side to one message and one read.
bool DoorLink::ReadAvailable() {
  char buffer[16384];
  const ssize_t n =
      platform::sys::RetryOnInterrupt([&] { return platform::sys::Recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT); });
  if (n > 0) {
    in_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }
  // 0 is the end of the stream. EAGAIN only means that nothing has arrived yet, so the connection
  // stays open.
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
  return !closed_;
}

std::optional<platform::wire::Message> DoorLink::Next(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered messages come before the test of closed_, so the last ones sent before a close are
    // not lost.
    if (auto message = in_.Next()) return message;
    if (closed_) return std::nullopt;
    int wait = -1;
    if (timeout.count() >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      wait = static_cast<int>(left.count());
    }
    pollfd p{fd_, POLLIN, 0};
    if (platform::sys::Poll(&p, 1, wait) > 0) ReadAvailable();
  }
}

}  // namespace tolven::console
