// door32 and door32:PATH: the link that the board names in DOOR32.SYS (in the start directory,
// or PATH, a DOS or Linux path). Its first line is the comm type, its second the handle:
//   0  a local call: no link at all, whatever DORINFO1.DEF says
//   1  an inherited descriptor of a serial line: the serial driver on that descriptor
//   2  an inherited socket of a telnet call that the board has negotiated already
// A file that cannot be read, another comm type, or a handle that is not an open descriptor
// of the right kind gives a link whose initialise call fails, naming the file and the fault.
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

std::unique_ptr<PortDriver> MakeDoor32Link(std::string link, const std::string& file);

}  // namespace tolven::platform::port
