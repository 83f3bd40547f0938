// The caller on the process's standard input and output (the default link).
#pragma once

#include <memory>
#include <string>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

std::unique_ptr<PortDriver> MakeStdioLink(std::string link);

}  // namespace tolven::platform::port
