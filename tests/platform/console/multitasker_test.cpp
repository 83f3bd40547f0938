// The screen memory and multitasker found at start-up, and the idle wait while the door waits.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "runtime/doorrun/reset.h"

namespace tolven::platform {
namespace {

TEST(Multitasker, NoneOnThisPlatform) {
  ResetRuntimeState();
  Utilities.MultitaskerPresent = true;
  Utilities.MultitaskerVersion = 0x20A;
  Utilities.VideoSegment = 0;
  platform::SetDirectVideo(true);
  DetectMultitasker();
  EXPECT_FALSE(Utilities.MultitaskerPresent);
  EXPECT_EQ(Utilities.MultitaskerVersion, 0);
  EXPECT_EQ(Utilities.VideoSegment, 0xB800);
  EXPECT_FALSE(platform::Screen.directVideo);
  ResetRuntimeState();
}

class TimeSlice : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    platform::SetClock(&clock_);
  }
  void TearDown() override { ResetRuntimeState(); }
  platform::FakeClock clock_;
};

TEST_F(TimeSlice, ReleasingTheTimeSliceIsAnIdleWait) {
  const std::uint64_t before = clock_.IdleWaits();
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.IdleWaits(), before + 1);
}

}  // namespace
}  // namespace tolven::platform
