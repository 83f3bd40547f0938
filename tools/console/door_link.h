// `tolven-console`'s side of a door's console socket: connecting, and the messages as they come.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console_wire.h"

namespace tolven::console {

class DoorLink {
 public:
  // Connects to the socket at `path`; Fd() is -1 and Error() says why when it cannot.
  explicit DoorLink(const std::string& path);
  ~DoorLink();
  DoorLink(const DoorLink&) = delete;
  DoorLink& operator=(const DoorLink&) = delete;

  int Fd() const { return fd_; }
  const std::string& Error() const { return error_; }
  void Send(platform::wire::Type type, std::string_view payload = {});
  // The next message, waiting at most `timeout` (forever when negative); nothing when the
  // door has closed the connection (Closed()) or the time is up.
  std::optional<platform::wire::Message> Next(std::chrono::milliseconds timeout);
  // Reads one piece of what has arrived without waiting; false once the door has closed the
  // connection.
  bool ReadAvailable();
  std::optional<platform::wire::Message> Take() { return in_.Next(); }
  bool Closed() const { return closed_; }

 private:
  int fd_ = -1;
  std::string error_;
  platform::wire::Reader in_;
  bool closed_ = false;
};

}  // namespace tolven::console
