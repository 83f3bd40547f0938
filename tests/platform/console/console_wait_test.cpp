#include <gtest/gtest.h>

#include <functional>

#include "platform/console/wait_sources.h"
#include "runtime/doorrun/reset.h"

namespace tolven::platform {
namespace {

class CountingSource : public WaitSource {
 public:
  int flushes = 0;
  std::function<void()> onFlush;
  int InputFd() const override { return -1; }
  void FlushOutput() override {
    ++flushes;
    if (onFlush) onFlush();
  }
};

TEST(WaitSources, EveryRegisteredSourceFlushesBeforeAWait) {
  ResetRuntimeState();
  CountingSource a, b;
  AddWaitSource(&a);
  AddWaitSource(&b);
  AddWaitSource(&a);  // once is enough
  WaitOnSources(0);
  EXPECT_EQ(a.flushes, 1);
  EXPECT_EQ(b.flushes, 1);
  RemoveWaitSource(&a);
  FlushWaitSources();
  EXPECT_EQ(a.flushes, 1);
  EXPECT_EQ(b.flushes, 2);
  RemoveWaitSource(&b);
}

TEST(WaitSources, ASourceMayLeaveWhileFlushing) {
  ResetRuntimeState();
  CountingSource leaving, staying;
  leaving.onFlush = [&] { RemoveWaitSource(&leaving); };
  AddWaitSource(&leaving);
  AddWaitSource(&staying);
  FlushWaitSources();
  FlushWaitSources();
  EXPECT_EQ(leaving.flushes, 1);
  EXPECT_GE(staying.flushes, 1);
  RemoveWaitSource(&staying);
}

}  // namespace
}  // namespace tolven::platform
