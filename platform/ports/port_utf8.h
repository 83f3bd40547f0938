// The ",utf8" suffix: a caller whose terminal speaks UTF-8. Bytes from 80h up leave as the
// UTF-8 form of their code page 437 glyph; bytes below 80h (text, line ends, escape
// sequences) leave as they are. What the caller types comes back in code page 437; a
// character without a code page 437 form, or a malformed sequence, arrives as "?".
#pragma once

#include <memory>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

std::unique_ptr<PortDriver> MakeUtf8Link(std::unique_ptr<PortDriver> link);

}  // namespace tolven::platform::port
