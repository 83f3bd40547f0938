// A serial line with a modem (/dev/ttyS0, /dev/ttyUSB0, ...): raw 8-bit line at the speed the
// device is set to, carrier from DCD, DTR through the modem-control lines, break, and a purge
// that also flushes what the device has not sent yet.
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

std::unique_ptr<PortDriver> MakeSerialLink(std::string link, std::string device);
// An inherited descriptor of a serial line (a terminal); the link owns it from now on.
std::unique_ptr<PortDriver> MakeSerialLink(std::string link, int fd);

}  // namespace tolven::platform::port
