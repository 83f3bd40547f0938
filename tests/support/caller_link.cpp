/*
 * Ties a serial port to a new socket pair through the port's DOOR_COM variable and reads keys back
 * by polling that port.
 */
#include "tests/support/caller_link.h"

#include <sys/socket.h>

#include <cstdlib>

#include "platform/console/wait_sources.h"
#include "runtime/serial/port.h"

namespace tolven::test_support {

int OpenSocketPairLink(std::uint16_t port, std::string_view suffixes, platform::port::Descriptor& caller) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -1;
  caller.Reset(pair[1]);
  // Set before OpenPort, so that the opening finds it: port 0, descriptor 5 and ",xterm" give
  // DOOR_COM1=fd:5,xterm.
  const std::string variable = "DOOR_COM" + std::to_string(port + 1);
  ::setenv(variable.c_str(), ("fd:" + std::to_string(pair[0]) + std::string(suffixes)).c_str(), 1);
  serial::SetPortNumber(port);
  serial::OpenPort();
  return pair[0];
}

// Gives up after 200 passes, whether they read or waited.
std::string ReadKeys(std::size_t count) {
  std::string keys;
  for (int polls = 0; keys.size() < count && polls < 200; ++polls) {
    if (serial::CharReady()) {
      keys.push_back(static_cast<char>(serial::ReadChar()));
    } else {
      platform::WaitOnSources(10000);
    }
  }
  return keys;
}

}  // namespace tolven::test_support
