// door32 and door32:PATH: the link that the board names in DOOR32.SYS (in the start directory,
// or PATH, a DOS or Linux path). Its first line is the comm type, its second the handle:
//   0  a local call: no link at all, whatever DORINFO1.DEF says
//   1  an inherited descriptor of a serial line: the serial driver on that descriptor
//   2  an inherited socket of a telnet call that the board has negotiated already
// A file that cannot be read, another comm type, or a handle that is not an open descriptor
// of the right kind gives a link whose initialise call fails, naming the file and the fault.
// The file is read through the guarded drop-file reads (a regular file only, bounded lines).
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

std::unique_ptr<PortDriver> MakeDoor32Link(std::string link, const std::string& file);

// The board's DOOR32.SYS for a port the sysop did not set: a handle that is an open socket is a
// telnet call, one that is a serial line (a terminal) the serial driver on it; any other
// handle (-1, the standard streams 0 to 2, a closed descriptor) means standard input and
// output. Comm type 0 is a local call. A file that cannot be read fails as above.
std::unique_ptr<PortDriver> MakeBoardDoor32Link(std::string link, const std::string& file);

}  // namespace tolven::platform::port
