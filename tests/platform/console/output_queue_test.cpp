#include "platform/console/output_queue.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/failing_calls.h"

namespace tolven::platform {
namespace {

using test_support::FailingCalls;

std::string ReadAll(int fd) {
  std::string got;
  char buffer[256];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

// What the console's descriptor answers to a send decides what the queue keeps: a signal in
// between is tried again, a full socket keeps the bytes for later, a failure for good says so.
TEST(OutputQueue, AFailedSendIsRetriedKeptOrReportedByItsError) {
  struct Case {
    int error;
    bool healthy;
    const char* delivered;
    std::size_t kept;
  };
  for (const Case c : {Case{EINTR, true, "picture", 0}, Case{EAGAIN, true, "", 7}, Case{EPIPE, false, "", 7},
                       Case{ECONNRESET, false, "", 7}}) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    OutputQueue queue(pair[0]);
    queue.Append("picture");
    {
      const FailingCalls failing(sys::Call::Send, 1, c.error);
      EXPECT_EQ(queue.Flush(), c.healthy) << c.error;
    }
    EXPECT_EQ(ReadAll(pair[1]), c.delivered) << c.error;
    EXPECT_EQ(queue.Size(), c.kept) << c.error;
    if (c.healthy && c.kept > 0) {
      EXPECT_TRUE(queue.Flush());
      EXPECT_EQ(ReadAll(pair[1]), "picture") << "the kept bytes go out on the next flush";
    }
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

// A terminal or a pipe is no socket: the queue writes to it instead, through the same seam.
TEST(OutputQueue, APipeIsWrittenAndItsInterruptedWriteTriedAgain) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  OutputQueue queue(pipeFds[1]);
  queue.Append("screen");
  {
    const FailingCalls interrupted(sys::Call::Write, 1, EINTR);
    EXPECT_TRUE(queue.Flush());
    EXPECT_EQ(interrupted.Seen(), 2);
  }
  char buffer[16] = {};
  ASSERT_EQ(::read(pipeFds[0], buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer, 6), "screen");
  EXPECT_TRUE(queue.Empty());
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace tolven::platform
