#include "runtime/reset.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "util/text.h"

namespace tolven {

void ResetRuntimeState() {
  platform::SetClock(nullptr);
  platform::ResetConsole();
  util::Utilities = {};
}

}  // namespace tolven
