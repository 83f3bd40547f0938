// The screen memory and multitasker found at start-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

TEST(Multitasker, NoneOnThisPlatform) {
  util::ResetModuleStates();
  Utilities.MultitaskerPresent = true;
  Utilities.MultitaskerVersion = 0x20A;
  Utilities.VideoSegment = 0;
  platform::SetDirectVideo(true);
  DetectMultitasker();
  EXPECT_FALSE(Utilities.MultitaskerPresent);
  EXPECT_EQ(Utilities.MultitaskerVersion, 0);
  EXPECT_EQ(Utilities.VideoSegment, 0xB800);
  EXPECT_FALSE(platform::Screen.directVideo);
  util::ResetModuleStates();
}

}  // namespace
}  // namespace tolven::platform
