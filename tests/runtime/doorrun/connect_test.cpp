/*
 * Checks that a runtime reset leaves no service slot unconnected, and that the start-up check dies
 * with a line for each slot that is still null.
 */
#include "runtime/doorrun/connect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/doorrun/reset.h"
#include "runtime/state/services.h"

namespace tolven::doorrun {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(ConnectRuntime, ConnectsEveryServiceTheLowerFloorsCall) {
  ResetRuntimeState();
  EXPECT_THAT(state::UnconnectedServices(), IsEmpty());
  state::RequireServicesConnected();
}

TEST(ConnectRuntime, TheStartUpCheckStopsAtAServiceLeftUnconnected) {
  ResetRuntimeState();
  state::Services.statusLineRedraw = nullptr;
  state::Services.programRunner = nullptr;
  EXPECT_THAT(state::UnconnectedServices(), ElementsAre("statusLineRedraw", "programRunner"));
  EXPECT_DEATH(state::RequireServicesConnected(),
               "service statusLineRedraw is not connected\n.*service programRunner is not connected");
  // The slots are global state, so the reset connects the two cleared above again before another
  // test runs in this process.
  ResetRuntimeState();
}

}  // namespace
}  // namespace tolven::doorrun
