// The ",auto" suffix: the link asks the caller's terminal what it is when the port is first
// opened, before the door sends its first screen, and from then on acts as the link with the
// matching suffixes would: ",utf8" for a UTF-8 terminal, ",xterm" for an xterm-class one (see
// terminal_probe.h for the probe). A terminal that has not answered within the time-out is
// taken as the drop file has it: code page 437, a BBS terminal, the caller's own emulation.
// The answers never reach the door as keys, however late or split they come; keys typed
// before or during the probe stay in order. ",utf8" or ",xterm" beside ",auto" are kept
// whatever the terminal answers.
#pragma once

#include <chrono>
#include <memory>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

inline constexpr std::chrono::milliseconds kDefaultProbeWait{2000};
inline constexpr std::chrono::milliseconds kLongestProbeWait{30000};

struct AutoOptions {
  std::chrono::milliseconds wait = kDefaultProbeWait;
  bool utf8 = false;   // fixed by ",utf8"
  bool xterm = false;  // fixed by ",xterm"
};

std::unique_ptr<PortDriver> MakeAutoLink(std::unique_ptr<PortDriver> link, AutoOptions options);

}  // namespace tolven::platform::port
