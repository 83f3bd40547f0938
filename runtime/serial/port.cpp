// The serial line over the port driver. Every operation first tests the port number: with no
// port (255) nothing reaches a driver and the answer is 0 or false. The driver is made at the
// first OpenPort and kept across ClosePort, because closing only releases the port: after an
// external program has run, opening again finds the same call.
#include "runtime/serial/port.h"

#include "platform/console/clock.h"
#include "platform/dos/halt.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"

namespace tolven::serial {

util::ModuleState<SerialState> Serial;

namespace {

constexpr std::uint16_t kDrainMask = platform::kStatusOutputEmpty | platform::kStatusCarrier;
constexpr std::uint32_t kBreakMilliseconds = 250;

bool PortSet() { return Serial.PortNumber != kNoPort; }

// The driver to call, or nullptr when there is no port or it was never opened.
platform::PortDriver* Driver() {
  if (!PortSet() || Serial.driverPort != Serial.PortNumber) return nullptr;
  return Serial.driver.get();
}

}  // namespace

void SetPortNumber(std::uint16_t n) { Serial.PortNumber = n; }

void SetPortProblem(std::string reason) { Serial.portProblem = std::move(reason); }

bool OpenPort() {
  if (!PortSet()) return true;
  if (!Serial.driver || Serial.driverPort != Serial.PortNumber) {
    Serial.driver =
        Serial.driverFactory ? Serial.driverFactory(Serial.PortNumber) : platform::MakePortDriver(Serial.PortNumber);
    Serial.driverPort = Serial.PortNumber;
  }
  if (Serial.driver->Initialize() != platform::kFossilSignature) {
    Serial.portOpen = false;
    return false;
  }
  if (Serial.driver->LocalCall()) {
    // The board says the caller sits at its console: there is no port for this call.
    Serial.PortNumber = kNoPort;
    return true;
  }
  Serial.portOpen = true;
  return true;
}

std::string OpenPortFailure() {
  std::string reason = Serial.portProblem.empty() ? platform::LastPortSetupError() : Serial.portProblem;
  if (reason.empty()) reason = "the driver of COM" + std::to_string(Serial.PortNumber + 1) + " did not answer";
  return reason;
}

void ClosePort() {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr) return;
  driver->Deinitialize();
  Serial.portOpen = false;
}

std::uint16_t PortStatus() {
  platform::PortDriver* driver = Driver();
  return driver != nullptr ? driver->Status() : 0;
}

// Without a driver the status is 0, so the byte is dropped before any call.
void SendChar(std::uint8_t ch) {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr || (driver->Status() & platform::kStatusCarrier) == 0) return;
  if (state::Door.LocalMode) return;
  driver->Transmit(ch);
}

// SendChar for each byte, handed to the driver as one run: the driver and the local-mode flag
// cannot change on the way. In local mode every byte is dropped after its status request.
void SendString(std::string_view s) {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr || s.empty()) return;
  if (state::Door.LocalMode) {
    for (std::size_t i = 0; i < s.size(); ++i) driver->Status();
    return;
  }
  driver->TransmitRun({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

std::uint8_t ReadChar() {
  platform::PortDriver* driver = Driver();
  return driver != nullptr ? driver->Receive() : 0;
}

bool CharReady() { return (PortStatus() & platform::kStatusInputReady) != 0; }

bool CarrierPresent() { return (PortStatus() & platform::kStatusCarrier) != 0; }

void DrainOutput() {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr) return;
  driver->WriteOut();
  // The program goes on polling meanwhile, so whatever ends the call ends this wait too.
  while ((PortStatus() & kDrainMask) == platform::kStatusCarrier) platform::RunSendWaitHook();
}

void PurgeOutput() {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr) return;
  driver->PurgeOutput();
  if (state::Config.modemConfig.get(state::ModemConfig::sendBreak)) {
    driver->SetBreak(true);
    platform::Sleep(kBreakMilliseconds);
    driver->SetBreak(false);
    platform::Sleep(kBreakMilliseconds);
  }
}

void SetDtr(bool raise) {
  if (platform::PortDriver* driver = Driver()) driver->SetDtr(raise);
}

void SetDriverFactory(DriverFactory factory) { Serial.driverFactory = std::move(factory); }

platform::PortDriver* ActiveDriver() { return Serial.portOpen ? Driver() : nullptr; }

bool CallerOnXterm() {
  platform::PortDriver* driver = Driver();
  return driver != nullptr && driver->XtermCaller();
}

bool CallerTerminalAnswered() {
  platform::PortDriver* driver = Driver();
  return driver != nullptr && driver->AnsiTerminal();
}

int CallerFd() {
  platform::PortDriver* driver = ActiveDriver();
  return driver == nullptr ? -1 : driver->CallerFd();
}

std::string InheritedLinkEnv() {
  platform::PortDriver* driver = Driver();
  if (driver == nullptr) return {};
  std::string link = driver->InheritedLink();
  if (link.empty()) return {};
  return "DOOR_COM" + std::to_string(Serial.PortNumber + 1) + "=" + link;
}

bool CallerOnStandardStreams() {
  const std::string link = InheritedLinkEnv();
  const std::size_t value = link.find('=');
  return value != std::string::npos && link.compare(value + 1, 5, "stdio") == 0;
}

}  // namespace tolven::serial
