#include "runtime/reset.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"
#include "util/text.h"

namespace tolven {

void ResetRuntimeState() {
  serial::Serial = {};
  platform::SetClock(nullptr);
  platform::ResetConsole();
  util::Utilities = {};
  output::Device = {};
  output::Emulation = {};
  output::Codes = {};
  output::Avatar = {};
  output::AnsiRenderer = {};
}

}  // namespace tolven
