// Which link serves a port: the value of DOOR_COM<n+1> read as
//   stdio | fd:N | tcp:HOST:PORT | /dev/...     with an optional ",utf8" suffix.
// An unset or empty value means stdio. Parsing is pure; MakePortDriver reads the environment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::platform::port {

enum class LinkKind { Invalid, Stdio, Descriptor, Tcp, SerialLine };

struct LinkSetting {
  LinkKind kind = LinkKind::Invalid;
  int fd = -1;               // Descriptor
  std::string host;          // Tcp (without the brackets of an IPv6 address)
  std::uint16_t port = 0;    // Tcp
  std::string device;        // SerialLine
  bool utf8 = false;
  std::string error;         // Invalid: why
};

LinkSetting ParseLinkSetting(std::string_view value);

// "DOOR_COM1" for port 0; ports from 8 on have no setting.
inline constexpr std::uint16_t kConfigurablePorts = 8;
std::string LinkVariable(std::uint16_t port);

}  // namespace tolven::platform::port
