// Temporary placeholders for the serial line and the port drivers, so that everything links
// while they are being built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "platform/port_driver.h"
#include "runtime/serial/port.h"

namespace tolven::serial {
namespace {
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

SerialState Serial;

void SetPortNumber(std::uint16_t) { NotYetBuilt("serial::SetPortNumber"); }
void OpenPort() { NotYetBuilt("serial::OpenPort"); }
void ClosePort() { NotYetBuilt("serial::ClosePort"); }
std::uint16_t PortStatus() { NotYetBuilt("serial::PortStatus"); }
void SendChar(std::uint8_t) { NotYetBuilt("serial::SendChar"); }
void SendString(std::string_view) { NotYetBuilt("serial::SendString"); }
std::uint8_t ReadChar() { NotYetBuilt("serial::ReadChar"); }
bool CharReady() { NotYetBuilt("serial::CharReady"); }
bool CarrierPresent() { NotYetBuilt("serial::CarrierPresent"); }
void DrainOutput() { NotYetBuilt("serial::DrainOutput"); }
void PurgeOutput() { NotYetBuilt("serial::PurgeOutput"); }
void SetDtr(bool) { NotYetBuilt("serial::SetDtr"); }
void SetDriverFactory(std::function<std::unique_ptr<platform::PortDriver>(std::uint16_t)>) {
  NotYetBuilt("serial::SetDriverFactory");
}
platform::PortDriver* ActiveDriver() { NotYetBuilt("serial::ActiveDriver"); }
std::string InheritedLinkEnv() { NotYetBuilt("serial::InheritedLinkEnv"); }

}  // namespace tolven::serial

namespace tolven::platform {

std::unique_ptr<PortDriver> MakePortDriver(std::uint16_t) {
  std::fprintf(stderr, "not yet built: platform::MakePortDriver\n");
  std::abort();
}
std::string LastPortSetupError() {
  std::fprintf(stderr, "not yet built: platform::LastPortSetupError\n");
  std::abort();
}

}  // namespace tolven::platform
