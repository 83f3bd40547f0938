#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>

#include "platform/console/wait_sources.h"
#include "platform/dos/halt.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

class CountingSource : public WaitSource {
 public:
  int flushes = 0;
  std::function<void()> onFlush;
  int limitMicroseconds = -1;
  int InputFd() const override { return -1; }
  int WaitLimitMicroseconds() const override { return limitMicroseconds; }
  void FlushOutput() override {
    ++flushes;
    if (onFlush) onFlush();
  }
};

TEST(WaitSources, EveryRegisteredSourceFlushesBeforeAWait) {
  util::ResetModuleStates();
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
  util::ResetModuleStates();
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

// A signal that came before the wait, after the poll that would act on it had looked, ends a
// long wait at once instead of being noticed only when it runs out; a source that must be
// looked at soon shortens it.
TEST(WaitSources, ACaughtSignalOrASourceThatMustBeLookedAtEndsALongWait) {
  util::ResetModuleStates();
  InstallSignalHandlers();
  const auto waited = [](const std::function<void()>& before) {
    before();
    const auto start = std::chrono::steady_clock::now();
    WaitOnSources(60'000'000);
    return std::chrono::steady_clock::now() - start;
  };
  EXPECT_LT(waited([] { std::raise(SIGUSR1); }), std::chrono::seconds(30));
  EXPECT_TRUE(TakeDumpRequest());
  EXPECT_LT(waited([] { std::raise(SIGTERM); }), std::chrono::seconds(30));
  EXPECT_EQ(TakePendingSignal(), PendingSignal::Terminate);

  CountingSource soon;
  soon.limitMicroseconds = 1000;
  AddWaitSource(&soon);
  EXPECT_LT(waited([] {}), std::chrono::seconds(30));
  RemoveWaitSource(&soon);
  util::ResetModuleStates();
}

}  // namespace
}  // namespace tolven::platform
