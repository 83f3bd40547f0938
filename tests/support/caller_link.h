// The caller's side of a port's link in tests: a socket pair whose other end is the door's
// port, and the keys as the door reads them through the serial line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ports/port_link.h"

namespace tolven::test_support {

// Opens port `port` (0 for COM1) on one end of a new socket pair as
// DOOR_COM<port+1>=fd:N<suffixes>; `caller` gets the other end. Returns N, -1 on failure.
int OpenSocketPairLink(std::uint16_t port, std::string_view suffixes, platform::port::Descriptor& caller);

// Up to `count` keys that arrive within about two seconds, read through the serial line of
// the open port, polling as a waiting door does.
std::string ReadKeys(std::size_t count);

}  // namespace tolven::test_support
