#include "platform/console/multitasker.h"

#include "platform/console/clock.h"
#include "platform/console/console.h"

namespace tolven::platform {

util::ModuleState<UtilitiesState> Utilities;

void DetectMultitasker() {
  // The console library starts without direct video; start-up decides whether to use it.
  SetDirectVideo(false);
  Utilities.VideoSegment = 0xB800;
  Utilities.MultitaskerPresent = false;
  Utilities.MultitaskerVersion = 0;
}

void ReleaseTimeSlice() { IdleWait(); }

void ReleaseTimeSliceUntil(std::uint32_t tick) { IdleWaitUntil(tick); }

}  // namespace tolven::platform
