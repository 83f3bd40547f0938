// The serial line: the port operations the door uses over the driver of one port. The only
// state is the port number; 255 means no port, and then every operation does nothing and
// answers 0 or false without touching a driver.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ports/port_driver.h"
#include "util/module_state.h"

namespace tolven::serial {

inline constexpr std::uint16_t kNoPort = 255;

using DriverFactory = std::function<std::unique_ptr<platform::PortDriver>(std::uint16_t)>;

struct SerialState {
  std::uint16_t PortNumber = kNoPort;
  DriverFactory driverFactory;                   // empty: platform::MakePortDriver
  std::unique_ptr<platform::PortDriver> driver;  // made at the first OpenPort of driverPort
  std::uint16_t driverPort = kNoPort;            // and kept across ClosePort, which keeps the call
  bool portOpen = false;
  std::string portProblem;  // SetPortProblem
};
extern util::ModuleState<SerialState> Serial;

void SetPortNumber(std::uint16_t n);
// Why the port about to be opened cannot be served, when the BBS's files already tell (a drop
// file that names no port): a failed open then logs this in place of the driver's reason.
void SetPortProblem(std::string reason);
// Failure: "Unable to initialize fossil driver!!", line end, 3 bells, Halt(0). A link that
// makes the call local (DOOR32.SYS comm type 0) leaves no port set.
// Opens the port (without one there is nothing to open). False when its driver does not
// answer: the caller reports that (doorrun::OpenCallerPort) and ends the door.
bool OpenPort();
// Why the last OpenPort failed, as the log names it.
std::string OpenPortFailure();
void ClosePort();
std::uint16_t PortStatus();
void SendChar(std::uint8_t ch);
void SendString(std::string_view s);
std::uint8_t ReadChar();
bool CharReady();
bool CarrierPresent();
void DrainOutput();
void PurgeOutput();
void SetDtr(bool raise);

// The driver behind the port: by default platform::MakePortDriver(port) at OpenPort.
// Tests install their own (a recording fake) with this; an empty factory restores the default.
void SetDriverFactory(DriverFactory factory);
platform::PortDriver* ActiveDriver();  // nullptr when no port is open

// The environment entry that hands the link to an external program ("DOOR_COM<n+1>=fd:N"),
// empty when no link has been set up.
std::string InheritedLinkEnv();
// True when the caller's link is the door's standard input and output (a stdio link).
bool CallerOnStandardStreams();
// The caller's link is marked as one to an xterm-class terminal.
bool CallerOnXterm();
// The caller's terminal answered the probe of an ",auto" link: it speaks ANSI.
bool CallerTerminalAnswered();
// The descriptor of the open caller link, -1 when there is none.
int CallerFd();

}  // namespace tolven::serial
