#include "runtime/reset.h"

#include "platform/clock.h"
#include "platform/console.h"

namespace tolven {

void ResetRuntimeState() {
  platform::SetClock(nullptr);
  platform::ResetConsole();
}

}  // namespace tolven
