// connect:HOST:PORT: the board has opened a port for this call and the door connects to it.
// The bytes on it are the caller's as they are, or telnet with ",telnet" (a call the board has
// negotiated: the door starts no negotiation). A connection that is refused or not made
// within 10 seconds makes the initialise call fail, naming the address and the reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

inline constexpr int kConnectTimeoutMilliseconds = 10000;

std::unique_ptr<PortDriver> MakeConnectLink(std::string link, std::string host, std::uint16_t port, bool telnet);

}  // namespace tolven::platform::port
