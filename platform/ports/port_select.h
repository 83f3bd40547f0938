// Which link serves a port: the value of DOOR_COM<n+1> read as
//   stdio | fd:N | tcp:HOST:PORT | /dev/... | door32 | door32:PATH | connect:HOST:PORT
// followed by suffixes in any order: ",utf8", ",xterm", ",auto", and ",telnet" for connect:.
// An unset or empty value means stdio. Parsing is pure; MakePortDriver reads the environment.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::platform::port {

enum class LinkKind { Invalid, Stdio, Descriptor, Tcp, SerialLine, Door32, Connect };

struct LinkSetting {
  LinkKind kind = LinkKind::Invalid;
  int fd = -1;             // Descriptor
  std::string host;        // Tcp, Connect (without the brackets of an IPv6 address)
  std::uint16_t port = 0;  // Tcp, Connect
  std::string device;      // SerialLine
  std::string door32File;  // Door32: a DOS or Linux path, empty for DOOR32.SYS here
  bool utf8 = false;
  bool xterm = false;
  bool autoDetect = false;  // ",auto": ask the caller's terminal
  bool telnet = false;      // Connect
  std::string error;        // Invalid: why
};

LinkSetting ParseLinkSetting(std::string_view value);

// "DOOR_COM1" for port 0; ports from 8 on have no setting.
inline constexpr std::uint16_t kConfigurablePorts = 8;
std::string LinkVariable(std::uint16_t port);

// DOOR_PROBE_WAIT: how long an ",auto" link waits for the terminal's answers, in milliseconds
// (unset or empty: the default); `error` tells why a value cannot be used.
struct ProbeWaitSetting {
  std::chrono::milliseconds wait{};
  std::string error;
};
ProbeWaitSetting ParseProbeWait(const char* value);

// The link of port n as the environment sets it, and why it could not serve a call now, found
// without opening it: a tcp: port is taken and let go at once; a descriptor, device or
// DOOR32.SYS is looked at; what only the call itself shows (a connect: peer) is not tried.
struct LinkCheck {
  std::string link;     // "DOOR_COM1=tcp:127.0.0.1:2323" or "DOOR_COM1 (unset: stdio)"
  std::string problem;  // empty when nothing stands in the way
};
LinkCheck CheckLink(std::uint16_t port);

// From now on a port whose DOOR_COMn is unset takes its link from the board's DOOR32.SYS at
// `door32File` (DOS form) where its handle is an open socket or serial line, else stdio.
void UseDoor32ForUnsetLink(std::string door32File);

}  // namespace tolven::platform::port
