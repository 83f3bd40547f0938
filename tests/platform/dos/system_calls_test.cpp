// The DOS services over failing system calls: each kernel error arrives as the DOS error the
// program acts on, and an interrupted call is made again rather than reported.
#include "platform/dos/system_calls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "platform/dos/descriptor.h"
#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"
#include "tests/support/failing_calls.h"

namespace tolven::platform::dos {
namespace {

using sys::Call;
using test_support::FailingCalls;

// Each case runs one operation on a fresh CALLS.BBS holding "abcd" while the first call of one
// kind fails with the given errno. Both the result and the file's bytes are compared, so a failed
// operation must leave the file as it was. With EINTR the operation succeeds instead: writeRecord
// puts "xy" over the first two bytes, which gives "xycd".
TEST(SystemCallFaults, EachKernelErrorArrivesAsItsDosError) {
  struct Case {
    const char* what;
    Call call;
    int error;
    std::function<Error(const test_support::DosTestDir&)> operation;
    Error expected;
    const char* fileAfter;  // CALLS.BBS afterwards ("abcd" before)
  };
  const auto writeRecord = [](const test_support::DosTestDir& dir) {
    File file;
    if (const Error opened = file.Open(dir.Dos("CALLS.BBS"), kReadWriteCompat, 2); opened != Error::Ok) return opened;
    return file.Write("xy", 1);
  };
  const auto readRecords = [](const test_support::DosTestDir& dir) {
    File file;
    if (const Error opened = file.Open(dir.Dos("CALLS.BBS"), kReadDenyWrite, 2); opened != Error::Ok) return opened;
    char buffer[4];
    const Result<std::size_t> read = file.Read(buffer, 2);
    // The four bytes are two records of size 2, so any other count without an error is turned into
    // DiskReadError and a short read cannot pass as Ok.
    return read.Ok() && read.value != 2 ? Error::DiskReadError : read.error;
  };
  const auto appendLine = [](const test_support::DosTestDir& dir) {
    TextFile log;
    if (const Error opened = log.OpenAppend(dir.Dos("CALLS.BBS")); opened != Error::Ok) return opened;
    return log.WriteLine("ef");
  };
  const auto closeWritten = [](const test_support::DosTestDir& dir) {
    File file;
    if (const Error opened = file.Open(dir.Dos("CALLS.BBS"), kReadWriteCompat, 1); opened != Error::Ok) return opened;
    const Error closed = file.Close();
    // The file must count as closed even when closing reports an error. One that is still open
    // yields InvalidHandle, which no case expects.
    return file.IsOpen() ? Error::InvalidHandle : closed;
  };
  const auto rename = [](const test_support::DosTestDir& dir) {
    return RenameFile(dir.Dos("CALLS.BBS"), dir.Dos("CALLS.OLD"));
  };
  // The call is made to fail in the case that uses this, so the process does not move into a
  // directory that is removed at the end of the round.
  const auto changeDir = [](const test_support::DosTestDir& dir) { return ChangeDir(dir.Dos()); };
  // clang-format off
  const std::vector<Case> cases = {
      {"a full disk", Call::Write, ENOSPC, writeRecord, Error::DiskWriteError, "abcd"},
      {"a file grown past its limit", Call::Write, EFBIG, writeRecord, Error::DiskWriteError, "abcd"},
      {"a failing disk on writing", Call::Write, EIO, writeRecord, Error::DiskWriteError, "abcd"},
      {"a failing disk on reading", Call::Read, EIO, readRecords, Error::DiskReadError, "abcd"},
      {"a text line on a full disk", Call::Write, ENOSPC, appendLine, Error::DiskWriteError, "abcd"},
      {"a lock held elsewhere", Call::Open, EAGAIN, readRecords, Error::AccessDenied, "abcd"},
      {"a failing disk on opening", Call::Open, EIO, readRecords, Error::AccessDenied, "abcd"},
      {"a close that reports a lost write", Call::Close, EIO, closeWritten, Error::DiskWriteError, "abcd"},
      {"a rename on a full disk", Call::Rename, ENOSPC, rename, Error::DiskWriteError, "abcd"},
      {"a directory that may not be entered", Call::Chdir, EACCES, changeDir, Error::AccessDenied, "abcd"},
      {"an interrupted write", Call::Write, EINTR, writeRecord, Error::Ok, "xycd"},
      {"an interrupted read", Call::Read, EINTR, readRecords, Error::Ok, "abcd"},
      {"an interrupted open", Call::Open, EINTR, readRecords, Error::Ok, "abcd"},
  };
  // clang-format on
  for (const Case& c : cases) {
    test_support::DosTestDir dir;
    dir.Put("CALLS.BBS", "abcd");
    Error result;
    {
      // The fault covers the operation alone and ends with this block, before the file is read
      // back.
      FailingCalls failing(c.call, 1, c.error);
      result = c.operation(dir);
      // One call seen proves that the operation reached the faulty call. After EINTR there must be
      // a second one, the repeat.
      EXPECT_GE(failing.Seen(), c.error == EINTR ? 2 : 1) << c.what;
    }
    EXPECT_EQ(result, c.expected) << c.what;
    EXPECT_EQ(dir.Get("CALLS.BBS"), c.fileAfter) << c.what;
  }
}

TEST(SystemCallFaults, OnlyTheNthCallOfItsKindFails) {
  test_support::DosTestDir dir;
  File file;
  ASSERT_EQ(file.Create(dir.Dos("USERON.BBS"), 1), Error::Ok);
  // Set up after Create, so the count begins with the writes below.
  FailingCalls failing(Call::Write, 2, ENOSPC);
  EXPECT_EQ(file.Write("a", 1), Error::Ok);
  EXPECT_EQ(file.Write("b", 1), Error::DiskWriteError);
  EXPECT_EQ(file.Write("c", 1), Error::Ok);
  EXPECT_EQ(failing.Seen(), 3);
  // The failed write leaves no gap: "a" fills offset 0, "b" stores nothing and does not move the
  // position, so "c" lands at offset 1.
  EXPECT_EQ(dir.Get("USERON.BBS"), "ac");
}

// An owned descriptor is closed once, through the seam, by whichever value holds it last; one
// released is the caller's to close.
TEST(SystemCallFaults, AnOwnedDescriptorClosesOnceThroughTheSeam) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  {
    // Serves as a counter here; the closes themselves are to succeed.
    const FailingCalls counting(Call::Close, 0, 0);
    {
      sys::Descriptor first(pipeFds[0]);
      sys::Descriptor second(std::move(first));
      sys::Descriptor third;
      third = std::move(second);
      // Looking at the moved-from value is deliberate: it must be empty, or its destructor would
      // close the same number again.
      EXPECT_FALSE(first.Valid());
      EXPECT_EQ(third.Get(), pipeFds[0]);
      EXPECT_EQ(counting.Seen(), 0);
    }
    // Three destructors have run, but one value still held the descriptor, so there is one close.
    EXPECT_EQ(counting.Seen(), 1);
    {
      sys::Descriptor released(pipeFds[1]);
      EXPECT_EQ(released.Release(), pipeFds[1]);
    }
    EXPECT_EQ(counting.Seen(), 1);
  }
  // F_GETFD changes nothing and fails on a number that is not open, which makes it a plain test
  // for whether a descriptor is still there.
  EXPECT_EQ(::fcntl(pipeFds[0], F_GETFD), -1) << "closed";
  EXPECT_NE(::fcntl(pipeFds[1], F_GETFD), -1) << "released, still open";
  ::close(pipeFds[1]);
}

}  // namespace
}  // namespace tolven::platform::dos
