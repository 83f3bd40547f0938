// The date and time of day as text, read from the clock in use, and the idle wait of a
// released time slice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/multitasker.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

class ClockedText : public ::testing::Test {
 protected:
  // The clock is installed after the reset, so that the reset cannot undo it.
  void SetUp() override {
    util::ResetModuleStates();
    platform::SetClock(&clock_);
  }
  void TearDown() override { util::ResetModuleStates(); }
  platform::FakeClock clock_;
};

TEST_F(ClockedText, DateIsMonthDayYearWithLeadingZeros) {
  // Month, day and year differ in value or need a leading zero, so a swapped or unpadded field
  // shows. The year keeps its last two digits: 2001 gives 01.
  clock_.Set({.year = 2001, .month = 1, .day = 5});
  EXPECT_EQ(DateText(), "01-05-01");
  clock_.Set({.year = 1999, .month = 12, .day = 31});
  EXPECT_EQ(DateText(), "12-31-99");
  clock_.Set({.year = 2000, .month = 10, .day = 10});
  EXPECT_EQ(DateText(), "10-10-00");
}

TEST_F(ClockedText, TimeWithOptionalSecondsAndHundredths) {
  clock_.Set({.year = 1995, .month = 12, .day = 21, .hour = 9, .minute = 5, .second = 3, .hundredths = 7});
  EXPECT_EQ(TimeText(false, false), "09:05");
  EXPECT_EQ(TimeText(true, false), "09:05:03");
  // Without seconds the hundredths follow the minutes directly; they are still hundredths of a
  // second, padded to two digits.
  EXPECT_EQ(TimeText(false, true), "09:05.07");
  EXPECT_EQ(TimeText(true, true), "09:05:03.07");
}

TEST_F(ClockedText, ReleasingTheTimeSliceIsAnIdleWait) {
  // The count is compared with its value before the call, not with zero.
  const std::uint64_t before = clock_.IdleWaits();
  ReleaseTimeSlice();
  EXPECT_EQ(clock_.IdleWaits(), before + 1);
}

}  // namespace
}  // namespace tolven::platform
