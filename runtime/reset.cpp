/*
 * Returns the runtime to its starting state in one call, assigning a default value to each module
 * state it names and clearing the platform's hooks and console between them.
 */
#include "runtime/reset.h"

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_driver.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/language.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"
#include "util/text.h"

namespace tolven {

void ResetRuntimeState() {
  // Destroys the kept driver and sets the port number back to 255; driverFactory is emptied too,
  // so a factory must be installed again after the reset.
  serial::Serial = {};
  platform::SetClock(nullptr);
  platform::SetExitProcedure(nullptr);
  platform::ClearEndRequests();
  platform::SetSendWaitHook(nullptr);
  platform::ResetConsole();
  util::Utilities = {};
  doorrun::Door = {};
  doorrun::Drop = {};
  bbsfiles::Config = {};
  bbsfiles::Language = {};
  bbsfiles::Node = {};
  output::Device = {};
  output::Emulation = {};
  output::Codes = {};
  // Drops a half-gathered command, which would otherwise swallow the next bytes as its arguments.
  output::Avatar = {};
  output::AnsiRenderer = {};
  input::Keys = {};
  input::Watch = {};
  input::HotKeys = {};
  input::StatusLine = {};
  bbsfiles::Display = {};
}

}  // namespace tolven
