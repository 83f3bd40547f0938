/*
 * Turns the text of a DOOR_COMn environment variable into a port driver, or into a report of what
 * is wrong with it. ParseLinkSetting strips the suffixes, parses the kind of link that remains,
 * then puts the suffix flags on the result. MakePortDriver builds the base driver from that
 * setting and wraps it in the layers the flags ask for, while CheckLink uses the same parsing but
 * only describes problems. Parse errors travel inside the setting as text and become a driver
 * whose Initialize fails, so MakePortDriver has no separate error result. The DOOR32 file for
 * unset variables is shared state that both entry points read.
 */
#include "platform/ports/port_select.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/dos/dos.h"
#include "platform/dos/drop_text.h"
#include "platform/ports/port_auto.h"
#include "platform/ports/port_connect.h"
#include "platform/ports/port_door32.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_fd.h"
#include "platform/ports/port_link.h"
#include "platform/ports/port_serial.h"
#include "platform/ports/port_stdio.h"
#include "platform/ports/port_tcp.h"
#include "platform/ports/port_utf8.h"
#include "platform/ports/port_xterm.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace port {
namespace {

struct UnsetLinkState {
  std::string door32File;  // empty: an unset DOOR_COMn is stdio
};
util::ModuleState<UnsetLinkState> UnsetLink;

LinkSetting Invalid(std::string why) {
  LinkSetting setting;
  // Only the text is filled in, so this relies on a default LinkSetting already having the kind
  // Invalid.
  setting.error = std::move(why);
  return setting;
}

// `"TEXT" is not WHAT`, built by appending: GCC 12 at -O3 takes `"\"" + std::string(...)` for an
// overlapping copy (-Wrestrict).
LinkSetting NotValid(std::string_view text, std::string_view what) {
  std::string why = "\"";
  why.append(text).append("\" is not ").append(what);
  return Invalid(std::move(why));
}

// A decimal number of at most `max`, digits only.
bool ParseNumber(std::string_view text, long max, long& number) {
  // The digit test below is needed because from_chars would accept a minus sign. A number above
  // `max` is still stored before the result turns false: "70000" with a limit of 65535 leaves
  // 70000 in `number`, so callers must not use it after a failure.
  if (text.empty() || text.size() > 10) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc{} && end == text.data() + text.size() && number <= max;
}

LinkSetting ParseDescriptor(std::string_view number) {
  long fd = 0;
  if (!ParseNumber(number, 65535, fd)) return NotValid(number, "a descriptor number");
  LinkSetting setting;
  setting.kind = LinkKind::Descriptor;
  setting.fd = static_cast<int>(fd);
  return setting;
}

// HOST:PORT, the host of an IPv6 address in brackets.
LinkSetting ParseAddress(LinkKind kind, std::string_view address) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:2323"
  // splits into "[::1]" and "2323", and dropping the brackets leaves "::1".
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return Invalid("the address needs HOST:PORT");
  std::string_view host = address.substr(0, colon);
  const std::string_view portText = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return Invalid("the address has no host");
  long port = 0;
  // ParseNumber lets 0 through, but it is no port a caller could be given, so it is refused here.
  if (!ParseNumber(portText, 65535, port) || port == 0) {
    return NotValid(portText, "a TCP port number");
  }
  LinkSetting setting;
  setting.kind = kind;
  setting.host = std::string(host);
  setting.port = static_cast<std::uint16_t>(port);
  return setting;
}

// Takes the suffixes off the end of `value`, in any order.
void TakeSuffixes(std::string_view& value, LinkSetting& setting) {
  const struct {
    std::string_view text;
    bool LinkSetting::*flag;
  } suffixes[] = {{",utf8", &LinkSetting::utf8},
                  {",xterm", &LinkSetting::xterm},
                  {",auto", &LinkSetting::autoDetect},
                  {",telnet", &LinkSetting::telnet}};
  // Passes repeat until one removes nothing, which is what makes the order free. For
  // "fd:3,utf8,xterm" the first pass takes ",xterm", the second takes ",utf8", and the third finds
  // nothing and leaves "fd:3". A repeated suffix just sets its flag again.
  for (bool found = true; found;) {
    found = false;
    for (const auto& suffix : suffixes) {
      if (value.ends_with(suffix.text)) {
        setting.*suffix.flag = true;
        value.remove_suffix(suffix.text.size());
        found = true;
      }
    }
  }
}

LinkSetting ParseKind(std::string_view value) {
  LinkSetting setting;
  if (value.empty() || value == "stdio") {
    setting.kind = LinkKind::Stdio;
  } else if (value.starts_with("fd:")) {
    setting = ParseDescriptor(value.substr(3));
  } else if (value.starts_with("tcp:")) {
    setting = ParseAddress(LinkKind::Tcp, value.substr(4));
  } else if (value.starts_with("connect:")) {
    // The prefixes demand something after them: "door32:" and "/dev/" alone fall through to the
    // unknown kind, while plain "door32" is accepted and leaves the file name empty.
    setting = ParseAddress(LinkKind::Connect, value.substr(8));
  } else if (value == "door32" || (value.starts_with("door32:") && value.size() > 7)) {
    setting.kind = LinkKind::Door32;
    if (value.size() > 7) setting.door32File = std::string(value.substr(7));
  } else if (value.starts_with("/dev/") && value.size() > 5) {
    setting.kind = LinkKind::SerialLine;
    setting.device = std::string(value);
  } else {
    setting = Invalid(
        "unknown kind of link (stdio, fd:N, tcp:HOST:PORT, /dev/..., door32, door32:PATH or connect:HOST:PORT)");
  }
  return setting;
}

}  // namespace

LinkSetting ParseLinkSetting(std::string_view value) {
  LinkSetting suffixes;
  // Suffixes go first because ParseKind takes everything after a prefix as the number, address or
  // path. They are collected in a separate setting, as ParseKind returns a fresh one that would
  // overwrite them.
  TakeSuffixes(value, suffixes);
  LinkSetting setting = ParseKind(value);
  // An Invalid setting is let past so that its own, more exact error text is kept.
  if (suffixes.telnet && setting.kind != LinkKind::Connect && setting.kind != LinkKind::Invalid) {
    setting = Invalid("the ,telnet suffix belongs to connect:HOST:PORT");
  }
  if (setting.kind != LinkKind::Invalid) {
    setting.utf8 = suffixes.utf8;
    setting.xterm = suffixes.xterm;
    setting.autoDetect = suffixes.autoDetect;
    setting.telnet = suffixes.telnet;
  }
  return setting;
}

// Port numbers count from 0 and the variables from 1, so port 0 reads DOOR_COM1.
std::string LinkVariable(std::uint16_t port) { return "DOOR_COM" + std::to_string(port + 1); }

ProbeWaitSetting ParseProbeWait(const char* value) {
  // Unset or empty means the default wait without an error. Unusable text also returns the default
  // but with an error, which callers must test before using the wait; 0 is a valid wait.
  if (value == nullptr || *value == '\0') return {kDefaultProbeWait, {}};
  long milliseconds = 0;
  if (!ParseNumber(value, kLongestProbeWait.count(), milliseconds)) {
    return {kDefaultProbeWait, "DOOR_PROBE_WAIT=" + std::string(value) + " is not a number of milliseconds from 0 to " +
                                   std::to_string(kLongestProbeWait.count())};
  }
  return {std::chrono::milliseconds(milliseconds), {}};
}

namespace {

std::unique_ptr<PortDriver> MakeLink(const std::string& link, const LinkSetting& setting) {
  switch (setting.kind) {
    case LinkKind::Stdio: return MakeStdioLink(link);
    case LinkKind::Descriptor: return MakeDescriptorLink(link, setting.fd);
    case LinkKind::Tcp:
      return MakeTelnetLink(link, ListenForCaller(setting.host, setting.port), true, setting.autoDetect);
    case LinkKind::SerialLine: return MakeSerialLink(link, setting.device);
    case LinkKind::Door32: return MakeDoor32Link(link, setting.door32File);
    case LinkKind::Connect: return MakeConnectLink(link, setting.host, setting.port, setting.telnet);
    // Leaves the switch for the failed link below. With no default label, a compiler can warn when
    // a new kind is not handled here.
    case LinkKind::Invalid: break;
  }
  return MakeFailedLink(link, setting.error);
}

std::string Door32Problem(const std::string& file) {
  const dos::DropText text = dos::ReadDropText(file.empty() ? std::string("DOOR32.SYS") : file);
  return text.problem.empty() ? "" : text.Where() + ": " + text.problem;
}

std::string SettingProblem(const LinkSetting& setting) {
  if (setting.autoDetect) {
    // Checked before the link itself because MakePortDriver refuses an auto-detecting link for
    // this error, whatever its kind.
    if (ProbeWaitSetting wait = ParseProbeWait(std::getenv("DOOR_PROBE_WAIT")); !wait.error.empty()) return wait.error;
  }
  switch (setting.kind) {
    case LinkKind::Invalid: return setting.error;
    case LinkKind::Descriptor:
      // F_GETFD only asks whether the descriptor is open and changes nothing on it.
      return ::fcntl(setting.fd, F_GETFD) < 0 ? "descriptor " + std::to_string(setting.fd) + ": " + ErrnoText(errno)
                                              : "";
    case LinkKind::Tcp: return ListenProblem(setting.host, setting.port);
    case LinkKind::SerialLine:
      return ::access(setting.device.c_str(), R_OK | W_OK) == 0 ? "" : setting.device + ": " + ErrnoText(errno);
    case LinkKind::Door32: return Door32Problem(setting.door32File);
    case LinkKind::Stdio:
    // Nothing is tried for these two, so an empty answer for connect:HOST:PORT does not say that
    // the host can be reached.
    case LinkKind::Connect: break;
  }
  return {};
}

}  // namespace

LinkCheck CheckLink(std::uint16_t portNumber) {
  if (portNumber >= kConfigurablePorts) {
    return {"COM" + std::to_string(portNumber + 1), "no such port (DOOR_COM1 to DOOR_COM8 configure COM1 to COM8)"};
  }
  const std::string variable = LinkVariable(portNumber);
  const char* value = std::getenv(variable.c_str());
  // This test must stay the same as the one in MakePortDriver, or the report would describe
  // another link than the one that gets built.
  if ((value == nullptr || *value == '\0') && !UnsetLink.door32File.empty()) {
    return {variable + " (unset: the handle of the board's DOOR32.SYS, else stdio)", {}};
  }
  if (value == nullptr || *value == '\0') return {variable + " (unset: stdio)", {}};
  return {variable + "=" + value, SettingProblem(ParseLinkSetting(value))};
}

// Read each time CheckLink or MakePortDriver runs, so it must be set before them. An empty name
// brings back stdio for unset variables.
void UseDoor32ForUnsetLink(std::string door32File) { UnsetLink.door32File = std::move(door32File); }

}  // namespace port

std::unique_ptr<PortDriver> MakePortDriver(std::uint16_t portNumber) {
  // Without this, LastPortSetupError could still report the failure of a port set up earlier.
  port::ClearPortSetupError();
  const std::string variable = port::LinkVariable(portNumber);
  if (portNumber >= port::kConfigurablePorts) {
    return port::MakeFailedLink("COM" + std::to_string(portNumber + 1),
                                "no such port (DOOR_COM1 to DOOR_COM8 configure COM1 to COM8)");
  }
  const char* value = std::getenv(variable.c_str());
  const std::string link = variable + "=" + (value != nullptr ? value : "");
  const port::LinkSetting setting = port::ParseLinkSetting(value != nullptr ? value : "");
  const std::string& boardDoor32 = port::UnsetLink.door32File;
  // The board's file counts only when the variable is wholly empty. A value of ",utf8" is not, so
  // it parses as stdio with the UTF-8 layer even if a board file is set.
  std::unique_ptr<PortDriver> driver = (value == nullptr || *value == '\0') && !boardDoor32.empty()
                                           ? port::MakeBoardDoor32Link(link, boardDoor32)
                                           : port::MakeLink(link, setting);
  if (setting.autoDetect) {
    const port::ProbeWaitSetting wait = port::ParseProbeWait(std::getenv("DOOR_PROBE_WAIT"));
    // The base driver built above is destroyed on this return, and the caller gets one that fails
    // with the wait's error.
    if (!wait.error.empty()) return port::MakeFailedLink(link, wait.error);
    // The auto link receives the utf8 and xterm flags itself, so returning here keeps the fixed
    // layers below from being added as well.
    return port::MakeAutoLink(std::move(driver), {.wait = wait.wait, .utf8 = setting.utf8, .xterm = setting.xterm});
  }
  // The xterm layer counts cells in code page 437, before the UTF-8 layer makes them longer.
  if (setting.utf8) driver = port::MakeUtf8Link(std::move(driver));
  if (setting.xterm) driver = port::MakeXtermLink(std::move(driver));
  return driver;
}

}  // namespace tolven::platform
