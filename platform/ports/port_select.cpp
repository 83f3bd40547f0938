#include "platform/ports/port_select.h"

#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/ports/port_driver.h"
#include "platform/ports/port_fd.h"
#include "platform/ports/port_link.h"
#include "platform/ports/port_serial.h"
#include "platform/ports/port_stdio.h"
#include "platform/ports/port_tcp.h"
#include "platform/ports/port_utf8.h"

namespace tolven::platform {
namespace port {
namespace {

constexpr std::string_view kUtf8Suffix = ",utf8";

LinkSetting Invalid(std::string why) {
  LinkSetting setting;
  setting.error = std::move(why);
  return setting;
}

// A decimal number of at most `max`, digits only.
bool ParseNumber(std::string_view text, long max, long& number) {
  if (text.empty() || text.size() > 10) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc{} && end == text.data() + text.size() && number <= max;
}

LinkSetting ParseDescriptor(std::string_view number) {
  long fd = 0;
  if (!ParseNumber(number, 65535, fd)) return Invalid("\"" + std::string(number) + "\" is not a descriptor number");
  LinkSetting setting;
  setting.kind = LinkKind::Descriptor;
  setting.fd = static_cast<int>(fd);
  return setting;
}

LinkSetting ParseTcp(std::string_view address) {
  const std::size_t colon = address.rfind(':');
  if (colon == std::string_view::npos) return Invalid("the address needs HOST:PORT");
  std::string_view host = address.substr(0, colon);
  const std::string_view portText = address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty()) return Invalid("the address has no host");
  long port = 0;
  if (!ParseNumber(portText, 65535, port) || port == 0) {
    return Invalid("\"" + std::string(portText) + "\" is not a TCP port number");
  }
  LinkSetting setting;
  setting.kind = LinkKind::Tcp;
  setting.host = std::string(host);
  setting.port = static_cast<std::uint16_t>(port);
  return setting;
}

}  // namespace

LinkSetting ParseLinkSetting(std::string_view value) {
  bool utf8 = false;
  if (value.ends_with(kUtf8Suffix)) {
    utf8 = true;
    value.remove_suffix(kUtf8Suffix.size());
  }
  LinkSetting setting;
  if (value.empty() || value == "stdio") {
    setting.kind = LinkKind::Stdio;
  } else if (value.starts_with("fd:")) {
    setting = ParseDescriptor(value.substr(3));
  } else if (value.starts_with("tcp:")) {
    setting = ParseTcp(value.substr(4));
  } else if (value.starts_with("/dev/") && value.size() > 5) {
    setting.kind = LinkKind::SerialLine;
    setting.device = std::string(value);
  } else {
    setting = Invalid("unknown kind of link (stdio, fd:N, tcp:HOST:PORT or /dev/...)");
  }
  setting.utf8 = utf8 && setting.kind != LinkKind::Invalid;
  return setting;
}

std::string LinkVariable(std::uint16_t port) { return "DOOR_COM" + std::to_string(port + 1); }

namespace {

// The driver of a link that cannot be set up: Initialize fails, everything else is empty.
class FailedLink final : public PortDriver {
 public:
  FailedLink(std::string link, std::string why) : link_(std::move(link)), why_(std::move(why)) {}
  std::uint16_t Initialize() override {
    SetPortSetupError(link_, why_);
    return 0;
  }
  void Deinitialize() override {}
  std::uint16_t Status() override { return 0; }
  void Transmit(std::uint8_t) override {}
  std::uint8_t Receive() override { return 0; }
  void PurgeOutput() override {}
  void SetDtr(bool) override {}
  void SetBreak(bool) override {}

 private:
  std::string link_, why_;
};

std::unique_ptr<PortDriver> MakeLink(const std::string& link, const LinkSetting& setting) {
  switch (setting.kind) {
    case LinkKind::Stdio:
      return MakeStdioLink(link);
    case LinkKind::Descriptor:
      return MakeDescriptorLink(link, setting.fd);
    case LinkKind::Tcp:
      return MakeTelnetLink(link, setting.host, setting.port);
    case LinkKind::SerialLine:
      return MakeSerialLink(link, setting.device);
    case LinkKind::Invalid:
      break;
  }
  return std::make_unique<FailedLink>(link, setting.error);
}

}  // namespace
}  // namespace port

std::unique_ptr<PortDriver> MakePortDriver(std::uint16_t portNumber) {
  port::ClearPortSetupError();
  const std::string variable = port::LinkVariable(portNumber);
  if (portNumber >= port::kConfigurablePorts) {
    return std::make_unique<port::FailedLink>(
        "COM" + std::to_string(portNumber + 1), "no such port (DOOR_COM1 to DOOR_COM8 configure COM1 to COM8)");
  }
  const char* value = std::getenv(variable.c_str());
  const std::string link = variable + "=" + (value != nullptr ? value : "");
  const port::LinkSetting setting = port::ParseLinkSetting(value != nullptr ? value : "");
  std::unique_ptr<PortDriver> driver = port::MakeLink(link, setting);
  return setting.utf8 ? port::MakeUtf8Link(std::move(driver)) : std::move(driver);
}

}  // namespace tolven::platform
