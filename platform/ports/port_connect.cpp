#include "platform/ports/port_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"
#include "platform/ports/port_fd.h"
#include "platform/ports/port_tcp.h"

namespace tolven::platform::port {
namespace {

using Clock = std::chrono::steady_clock;

// Connects one socket to `address` before `deadline`; 0 or the errno of the failure.
int ConnectOne(const addrinfo& address, Clock::time_point deadline, Descriptor& socket) {
  // Without SOCK_CLOEXEC: an external program inherits the call.
  Descriptor s(sys::Socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK, address.ai_protocol));
  if (!s.Valid()) return errno;
  if (sys::Connect(s.Get(), address.ai_addr, address.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) return errno;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return ETIMEDOUT;
      pollfd fd{s.Get(), POLLOUT, 0};
      const int ready = sys::Poll(&fd, 1, static_cast<int>(left));
      if (ready > 0) break;
      if (ready < 0 && errno != EINTR) return errno;
      if (EndRequested()) return EINTR;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    if (error != 0) return error;
  }
  // The link makes its descriptor non-blocking itself and hands it on as it found it.
  ::fcntl(s.Get(), F_SETFL, ::fcntl(s.Get(), F_GETFL) & ~O_NONBLOCK);
  socket = std::move(s);
  return 0;
}

SocketSource ConnectTo(std::string host, std::uint16_t port) {
  return [host = std::move(host), port](std::string& why) {
    const std::string address =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int error = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); error != 0) {
      why = "cannot resolve " + address + ": " + ::gai_strerror(error);
      return Descriptor();
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMilliseconds);
    Descriptor socket;
    int error = 0;
    for (addrinfo* a = found; a != nullptr && !socket.Valid() && error != ETIMEDOUT; a = a->ai_next) {
      error = ConnectOne(*a, deadline, socket);
    }
    ::freeaddrinfo(found);
    if (!socket.Valid()) {
      why = "cannot connect to " + address + ": " + ErrnoText(error);
      if (error == ETIMEDOUT) why += " (no answer within " + std::to_string(kConnectTimeoutMilliseconds / 1000) + " s)";
    }
    return socket;
  };
}

// The raw form: the caller's bytes as they are.
class ConnectLink final : public DescriptorLink {
 public:
  ConnectLink(std::string link, SocketSource source) : DescriptorLink(std::move(link)), source_(std::move(source)) {}

 protected:
  bool Connect() override { return AttachSocket(source_); }

 private:
  SocketSource source_;
};

}  // namespace

std::unique_ptr<PortDriver> MakeConnectLink(std::string link, std::string host, std::uint16_t port, bool telnet) {
  SocketSource source = ConnectTo(std::move(host), port);
  if (telnet) return MakeTelnetLink(std::move(link), std::move(source), false);
  return std::make_unique<ConnectLink>(std::move(link), std::move(source));
}

}  // namespace tolven::platform::port
