/*
 * Two states share one struct type but only one belongs to a group, which shows that a reset by
 * group restores that one alone and a reset without arguments restores both to the struct's member
 * initializers.
 */
#include "util/module_state.h"

#include <gtest/gtest.h>

#include <string>

namespace tolven::util {
namespace {

struct CounterState {
  int count = 7;
  std::string name = "start";
};
constexpr ResetGroup kOwnGroup{"own"};

ModuleState<CounterState> Counter;
ModuleState<CounterState, &kOwnGroup> Grouped;

TEST(ModuleState, EveryStateGoesBackToItsStartAndAGroupAlone) {
  Counter.count = 1;
  Counter.name = "changed";
  Grouped.count = 2;

  ResetModuleStates(kOwnGroup);
  EXPECT_EQ(Grouped.count, 7);
  EXPECT_EQ(Counter.count, 1) << "another group's reset leaves the state alone";

  // Changed again so that the reset without a group has something to undo here too.
  Grouped.count = 3;
  ResetModuleStates();
  EXPECT_EQ(Counter.count, 7);
  EXPECT_EQ(Counter.name, "start");
  EXPECT_EQ(Grouped.count, 7);
}

}  // namespace
}  // namespace tolven::util
