#include "runtime/doorrun/reset.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/console/console.h"
#include "platform/console/sysop_notes.h"
#include "platform/console/wait_sources.h"
#include "platform/dos/dos.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"

namespace tolven {
namespace {

namespace platform = tolven::platform;

struct CountingSource final : platform::WaitSource {
  int InputFd() const override { return -1; }
  void FlushOutput() override { ++flushes; }
  int flushes = 0;
};

struct IdlePresenter final : platform::Presenter {
  void Refresh(bool) override {}
  void PollKeys() override {}
  void Beep() override {}
  void Suspend() override {}
  void Resume() override {}
  int InputFd() const override { return -1; }
};

// What one run leaves in the platform floors is gone after the reset, as at program start:
// the held notes, the last file failure, the link set-up error, the wait sources and the
// console's presenters.
TEST(ResetRuntimeState, ForgetsWhatThePlatformHeldFromTheRunBefore) {
  ResetRuntimeState();
  CountingSource source;
  platform::AddWaitSource(&source);
  platform::NoteForSysop("a note from the run before", -1);
  platform::dos::File missing;
  ASSERT_NE(missing.Open("NO_SUCH_DIR\\NO_SUCH.FIL", 0, 1), platform::dos::Error::Ok);
  ASSERT_NE(platform::dos::LastFileFailure().error, platform::dos::Error::Ok);
  platform::port::SetPortSetupError("tcp", "connection refused");
  platform::SetPresenter(std::make_unique<IdlePresenter>());
  ASSERT_NE(platform::ActivePresenter(), nullptr);

  ResetRuntimeState();

  platform::FlushWaitSources();
  EXPECT_EQ(source.flushes, 0);
  testing::internal::CaptureStderr();
  platform::WriteSysopNotes();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(platform::dos::LastFileFailure().error, platform::dos::Error::Ok);
  EXPECT_EQ(platform::dos::LastFileFailure().dosPath, "");
  EXPECT_EQ(platform::LastPortSetupError(), "");
  EXPECT_EQ(platform::ActivePresenter(), nullptr);
  platform::RemoveWaitSource(&source);
}

}  // namespace
}  // namespace tolven
