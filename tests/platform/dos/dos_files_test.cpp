/*
 * Checks the DOS-style file calls against real files in a scratch directory: finding names,
 * reading and writing records, sharing between processes, creating and deleting. Each test has its
 * own dir_, which places and inspects files under their Linux names, while the calls under test
 * get the DOS form of the same path. Failures come back as Error values, alone or inside a Result,
 * and are not thrown. The sharing tests fork a child that holds the file open while the parent
 * tries to open or create it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

#include <csignal>
#include <cstring>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;

class DosFilesTest : public testing::Test {
 protected:
  DosTestDir dir_;
};

TEST_F(DosFilesTest, OpenFindsTheFileWhateverTheCaseAndReportsErrors) {
  dir_.Put("CONFIG.RA", "abc");
  dir_.MakeDir("SUB");
  File file;
  // The last argument is the record size. With 1, the counts given to Read and Write are bytes.
  ASSERT_EQ(file.Open(dir_.Dos("Config.RA"), kReadDenyWrite, 1), Error::Ok);
  char bytes[3] = {};
  const Result<std::size_t> got = file.Read(bytes, 3);
  ASSERT_EQ(got.error, Error::Ok);
  EXPECT_EQ(std::string(bytes, got.value), "abc");
  ASSERT_EQ(file.Close(), Error::Ok);

  // The error tells what was missing: the last part of the path gives FileNotFound, a directory on
  // the way PathNotFound. A directory named as the file itself is AccessDenied.
  EXPECT_EQ(file.Open(dir_.Dos("MISSING.RA"), kReadDenyWrite, 1), Error::FileNotFound);
  EXPECT_EQ(file.Open(dir_.Dos("NODIR\\CONFIG.RA"), kReadDenyWrite, 1), Error::PathNotFound);
  EXPECT_EQ(file.Open(dir_.Dos("SUB"), kReadDenyWrite, 1), Error::AccessDenied);
  // CONFIG.RA exists and opened above, so these two refusals come from the mode alone.
  EXPECT_EQ(file.Open(dir_.Dos("CONFIG.RA"), 0x23, 1), Error::InvalidAccessCode);
  EXPECT_EQ(file.Open(dir_.Dos("CONFIG.RA"), 0x70, 1), Error::InvalidAccessCode);
  // A failed open leaves the object closed but usable: reads and writes answer FileNotOpen, and
  // the next Open succeeds.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(bytes, 1).error, Error::FileNotOpen);
  EXPECT_EQ(file.Write(bytes, 1), Error::FileNotOpen);

  ASSERT_EQ(file.Open(dir_.Dos("CONFIG.RA"), kReadDenyWrite, 1), Error::Ok);
  EXPECT_EQ(file.Write("x", 1), Error::AccessDenied);
  EXPECT_EQ(dir_.Get("CONFIG.RA"), "abc");
}

TEST_F(DosFilesTest, TrailingBlanksAreNotPartOfAName) {
  dir_.Put("USERS.BBS", "users");
  dir_.Put("ODD ", "odd");
  File file;
  ASSERT_EQ(file.Open(dir_.Dos("USERS.BBS   "), kReadDenyWrite, 1), Error::Ok);
  char bytes[5] = {};
  const Result<std::size_t> got = file.Read(bytes, 5);
  ASSERT_EQ(got.error, Error::Ok);
  EXPECT_EQ(std::string(bytes, got.value), "users");
  ASSERT_EQ(file.Close(), Error::Ok);
  EXPECT_TRUE(FindFirst(dir_.Dos("users.bbs ")));

  // A Linux file whose name ends in a blank cannot be named in DOS form.
  EXPECT_EQ(file.Open(dir_.Dos("ODD "), kReadDenyWrite, 1), Error::FileNotFound);
  EXPECT_FALSE(FindFirst(dir_.Dos("ODD ")));
  // Create drops the blanks as well, so the new entry is NEW.TXT and can be found again by Open.
  ASSERT_EQ(file.Create(dir_.Dos("NEW.TXT  "), 1), Error::Ok);
  ASSERT_EQ(file.Close(), Error::Ok);
  EXPECT_TRUE(dir_.Exists("NEW.TXT"));
  EXPECT_EQ(dir_.Get("ODD "), "odd");
}

TEST_F(DosFilesTest, CreateUsesTheSpellingGivenAndEmptiesAnExistingFile) {
  File file;
  ASSERT_EQ(file.Create(dir_.Dos("Tolven.Dat"), 1), Error::Ok);
  ASSERT_EQ(file.Write("12345", 5), Error::Ok);
  ASSERT_EQ(file.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("Tolven.Dat"), "12345");

  ASSERT_EQ(file.Create(dir_.Dos("TOLVEN.DAT"), 1), Error::Ok);  // the existing entry, emptied
  ASSERT_EQ(file.Write("9", 1), Error::Ok);
  ASSERT_EQ(file.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("Tolven.Dat"), "9");
  // A case-sensitive file system could hold both spellings, so this shows that no second entry was
  // made beside the first.
  EXPECT_FALSE(dir_.Exists("TOLVEN.DAT"));
}

TEST_F(DosFilesTest, RecordsAreWholeAndAShortFinalRecordIsNotRead) {
  dir_.Put("CALLS.BBS", "AAAABBBBCC");
  File file;
  ASSERT_EQ(file.Open(dir_.Dos("CALLS.BBS"), kReadDenyWrite, 4), Error::Ok);
  const Result<std::uint32_t> records = file.Size();
  ASSERT_EQ(records.error, Error::Ok);
  // Ten bytes in records of four make two whole records; the two bytes left over are not counted.
  EXPECT_EQ(records.value, 2u);

  // Twelve dots and the terminator: room for the three records asked for, and still a string that
  // can be compared whole.
  char buffer[13] = "............";
  const Result<std::size_t> got = file.Read(buffer, 3);
  ASSERT_EQ(got.error, Error::Ok);
  EXPECT_EQ(got.value, 2u);
  EXPECT_EQ(std::string(buffer), "AAAABBBB....");  // the short record left the buffer alone
  const Result<std::uint32_t> position = file.Position();
  ASSERT_EQ(position.error, Error::Ok);
  EXPECT_EQ(position.value, 2u);
  // Two bytes are still unread here, but they are less than a record, so this counts as the end.
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadExactly(buffer, 1), Error::DiskReadError);  // no count to report the shortfall

  ASSERT_EQ(file.Seek(1), Error::Ok);
  EXPECT_FALSE(file.Eof());
  ASSERT_EQ(file.ReadExactly(buffer, 1), Error::Ok);
  EXPECT_EQ(std::string(buffer, 4), "BBBB");
}

// Another node appends to a log while this one reads it.
TEST_F(DosFilesTest, RecordsAddedByAnotherWriterAreReadAfterTheEnd) {
  // Six bytes in records of four: record 0 is whole and BB is the first half of record 1.
  dir_.Put("CALLS.BBS", "AAAABB");
  File file;
  ASSERT_EQ(file.Open(dir_.Dos("CALLS.BBS"), kReadShared, 4), Error::Ok);
  char buffer[8];
  EXPECT_EQ(file.Read(buffer, 2).value, 1u);
  // The half record must not move the position. It stays at record 1, byte 4, so that the next
  // read can take the record from its start once it is complete.
  EXPECT_EQ(file.Read(buffer, 2).value, 0u);
  {
    // The stream closes at the end of this block, which flushes the bytes to the file before the
    // next read.
    std::ofstream more(dir_.Linux("CALLS.BBS"), std::ios::app | std::ios::binary);
    more << "BBCCCC";
  }
  const Result<std::size_t> got = file.Read(buffer, 2);
  ASSERT_EQ(got.error, Error::Ok);
  EXPECT_EQ(got.value, 2u);
  // The read went on at byte 4 and joined the old BB with the new one; starting at the old end of
  // the file would have given BBCC first.
  EXPECT_EQ(std::string(buffer, 8), "BBBBCCCC");
  EXPECT_EQ(file.Position().value, 3u);
}

TEST_F(DosFilesTest, ReadBytesKeepsTheCallersDefaultsBeyondAShortFile) {
  dir_.Put("EXITINFO.BBS", "12345");
  File file;
  ASSERT_EQ(file.Open(dir_.Dos("EXITINFO.BBS"), kReadDenyWrite, 8), Error::Ok);
  char record[8];
  // The dashes stand for the defaults a caller fills in before reading a file that may be shorter
  // than the record.
  std::memset(record, '-', sizeof record);
  const Result<std::size_t> records = file.Read(record, 1);
  ASSERT_EQ(records.error, Error::Ok);
  EXPECT_EQ(records.value, 0u);

  // The record read above took nothing and left the position at 0, so all five bytes are still
  // there to read. Bytes 5 to 7 keep their dashes.
  const Result<std::size_t> got = file.ReadBytes(record, sizeof record);
  ASSERT_EQ(got.error, Error::Ok);
  EXPECT_EQ(got.value, 5u);
  EXPECT_EQ(std::string(record, sizeof record), "12345---");
}

TEST_F(DosFilesTest, WritesRecordsAtTheSeekPosition) {
  File file;
  ASSERT_EQ(file.Create(dir_.Dos("USERON.BBS"), 3), Error::Ok);
  ASSERT_EQ(file.Write("aaabbbccc", 3), Error::Ok);
  // Record 1 of size 3 starts at byte 3. The write replaces bytes 3 to 5 and leaves the position
  // at record 2.
  ASSERT_EQ(file.Seek(1), Error::Ok);
  ASSERT_EQ(file.Write("XYZ", 1), Error::Ok);
  const Result<std::uint32_t> position = file.Position();
  ASSERT_EQ(position.error, Error::Ok);
  EXPECT_EQ(position.value, 2u);
  ASSERT_EQ(file.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("USERON.BBS"), "aaaXYZccc");
}

// Another process holds the file open in a sharing mode until the test is done with it.
class OtherProcess {
 public:
  // Two pipes keep the processes in step. The child sends one byte on ready once its open has
  // succeeded or failed, so the parent goes on only when the outcome is settled; done then keeps
  // the child alive until the destructor closes it.
  OtherProcess(const std::string& dosName, std::uint8_t mode) {
    int ready[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must drop its own copy of this write end, or its read below would never see the
      // end of the pipe.
      close(done[1]);
      File file;
      const char result = file.Open(dosName, mode, 1) == Error::Ok ? 'y' : 'n';
      (void)!write(ready[1], &result, 1);
      // Nothing is ever written to done; the read returns when the parent closes its end, or when
      // the parent dies.
      char ignored;
      (void)!read(done[0], &ignored, 1);
      // Leaves without running the exit handlers or flushing the stdio buffers that fork copied
      // from the test program. The system closes the file.
      _exit(0);
    }
    // With this copy closed, a child that dies before answering gives an end of file below, which
    // counts as not opened, and the parent does not wait for ever.
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char result = 'n';
    opened_ = read(ready[0], &result, 1) == 1 && result == 'y';
    close(ready[0]);
  }
  ~OtherProcess() {
    // The pipe is closed before the wait, because the child exits only after that; the other way
    // round both would wait for each other.
    if (done_ >= 0) close(done_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  // A copy would close the same descriptor and wait for the same child a second time.
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  // False as well when the pipes or the fork failed, so a test asserts this before it relies on
  // the file being held.
  bool Opened() const { return opened_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool opened_ = false;
};

// An open that would wait on a lock kills the test rather than hanging it.
class NoWaiting {
 public:
  // SIGALRM is left at its default action, which ends the process after ten seconds.
  NoWaiting() { alarm(10); }
  ~NoWaiting() { alarm(0); }
};

// The outcome depends on both sides. A holder with kReadDenyWrite lets other readers in and
// refuses kReadWriteShared, while under kReadWriteExclusive even a reader is refused. The table
// also lets kReadWriteCompat in beside kReadDenyWrite.
TEST_F(DosFilesTest, SharingModesAcrossProcessesRefuseAtOnce) {
  struct Case {
    std::uint8_t held;
    std::uint8_t wanted;
    Error expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {kReadDenyWrite, kReadWriteExclusive, Error::AccessDenied},
      {kReadDenyWrite, kWriteExclusive, Error::AccessDenied},
      {kReadDenyWrite, kReadWriteShared, Error::AccessDenied},
      {kReadDenyWrite, kReadDenyWrite, Error::Ok},
      {kReadDenyWrite, kReadShared, Error::Ok},
      {kReadDenyWrite, kReadWriteCompat, Error::Ok},
      {kReadWriteExclusive, kReadDenyWrite, Error::AccessDenied},
      {kReadWriteExclusive, kReadShared, Error::AccessDenied},
      {kReadWriteExclusive, kReadWriteShared, Error::AccessDenied},
      {kWriteExclusive, kReadDenyWrite, Error::AccessDenied},
      {kReadShared, kReadWriteShared, Error::Ok},
      {kReadWriteShared, kReadShared, Error::Ok},
      {kReadWriteShared, kReadWriteShared, Error::Ok},
  };
  // clang-format on
  dir_.Put("USERON.BBS", "data");
  const std::string name = dir_.Dos("USERON.BBS");
  for (const Case& c : cases) {
    // A new child for each case; its destructor ends the hold before the next case begins.
    OtherProcess other(name, c.held);
    ASSERT_TRUE(other.Opened());
    // Declared after other, so the alarm is cancelled before other waits for its child to exit.
    NoWaiting guard;
    File file;
    EXPECT_EQ(file.Open(name, c.wanted, 1), c.expected) << "held " << int(c.held) << ", wanted " << int(c.wanted);
  }
}

TEST_F(DosFilesTest, CreateDoesNotEmptyAFileAnotherProcessHolds) {
  dir_.Put("EXITINFO.BBS", "keep");
  const std::string name = dir_.Dos("EXITINFO.BBS");
  OtherProcess other(name, kReadDenyWrite);
  ASSERT_TRUE(other.Opened());
  NoWaiting guard;
  File file;
  // The refusal has to come before the file is emptied; truncating as part of the open would lose
  // the content before the sharing check.
  EXPECT_EQ(file.Create(name, 1), Error::AccessDenied);
  EXPECT_EQ(dir_.Get("EXITINFO.BBS"), "keep");
}

TEST_F(DosFilesTest, ClosingReleasesTheSharingLock) {
  dir_.Put("USERON.BBS", "data");
  const std::string name = dir_.Dos("USERON.BBS");
  File first;
  ASSERT_EQ(first.Open(name, kReadWriteExclusive, 1), Error::Ok);
  // The move hands over the open file together with its lock, and first then answers as closed.
  File moved = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  {
    File second;
    // Refused even within one process, so the lock belongs to the open file and not to the process
    // that holds it.
    EXPECT_EQ(second.Open(name, kReadDenyWrite, 1), Error::AccessDenied);
  }
  ASSERT_EQ(moved.Close(), Error::Ok);
  File third;
  EXPECT_EQ(third.Open(name, kReadDenyWrite, 1), Error::Ok);
}

TEST_F(DosFilesTest, FindFirstAndDelete) {
  dir_.Put("NODE1.MSG", "x");
  dir_.MakeDir("Sub");
  EXPECT_TRUE(FindFirst(dir_.Dos("node1.msg")));
  // FindFirst also finds directories, so a hit does not mean that the name can be opened or
  // deleted as a file.
  EXPECT_TRUE(FindFirst(dir_.Dos("SUB")));
  EXPECT_FALSE(FindFirst(dir_.Dos("NODE2.MSG")));

  EXPECT_EQ(DeleteFile(dir_.Dos("Node1.Msg")), Error::Ok);
  EXPECT_FALSE(dir_.Exists("NODE1.MSG"));
  EXPECT_EQ(DeleteFile(dir_.Dos("NODE1.MSG")), Error::FileNotFound);
  // Unlike a missing name, a directory is there but is not DeleteFile's to remove; it stays.
  EXPECT_EQ(DeleteFile(dir_.Dos("SUB")), Error::AccessDenied);
  EXPECT_TRUE(dir_.Exists("Sub"));
}

// Only regular files are files: a FIFO or a device is refused at once, never waited on (a FIFO
// without a writer would block an ordinary open for good), whatever the open wants to do.
TEST_F(DosFilesTest, OnlyRegularFilesOpenAndNoOpenWaits) {
  ASSERT_EQ(mkfifo(dir_.Linux("LASTCALL.BBS").c_str(), 0600), 0);
  const std::string fifo = dir_.Dos("LASTCALL.BBS");
  const std::string device = ToDosPath("/dev/null");
  for (const std::string& name : {fifo, device}) {
    SCOPED_TRACE(name);
    File file;
    EXPECT_EQ(file.Open(name, kReadDenyWrite, 1), Error::AccessDenied);
    EXPECT_EQ(file.Open(name, kReadWriteShared, 1), Error::AccessDenied);
    TextFile text;
    EXPECT_EQ(text.OpenRead(name), Error::AccessDenied);
    EXPECT_EQ(text.OpenAppendOrCreate(name), Error::AccessDenied);
    EXPECT_FALSE(text.IsOpen());
  }
  File file;
  // Create is tried on the FIFO only; it must neither wait for a reader nor put a regular file in
  // its place.
  EXPECT_EQ(file.Create(fifo, 1), Error::AccessDenied);
  EXPECT_FALSE(file.IsOpen());
}

// A symlink planted where the door creates a file never makes it write elsewhere: creating
// (or emptying) refuses the name, creating a new file refuses any existing name, and a log
// appended to or created in one step creates nothing through a dangling symlink. An existing
// file reached through a symlink the sysop made is still appended to.
TEST_F(DosFilesTest, CreatingNeverFollowsASymlink) {
  dir_.Put("TARGET", "keep");
  ASSERT_EQ(symlink(dir_.Linux("TARGET").c_str(), dir_.Linux("LINK").c_str()), 0);
  // The target does not exist, so a create that followed this link would make NOWHERE; its absence
  // is checked below.
  ASSERT_EQ(symlink(dir_.Linux("NOWHERE").c_str(), dir_.Linux("DANGLING").c_str()), 0);

  File file;
  EXPECT_EQ(file.Create(dir_.Dos("LINK"), 1), Error::AccessDenied);
  EXPECT_EQ(file.CreateNew(dir_.Dos("LINK"), 1), Error::AccessDenied);
  EXPECT_EQ(file.CreateNew(dir_.Dos("DANGLING"), 1), Error::AccessDenied);
  TextFile text;
  EXPECT_EQ(text.Create(dir_.Dos("LINK")), Error::AccessDenied);
  EXPECT_EQ(text.OpenAppendOrCreate(dir_.Dos("DANGLING")), Error::AccessDenied);
  // Checked after all the refusals, since a call could report an error and still have emptied the
  // target first.
  EXPECT_EQ(dir_.Get("TARGET"), "keep");
  EXPECT_FALSE(dir_.Exists("NOWHERE"));

  ASSERT_EQ(text.OpenAppendOrCreate(dir_.Dos("LINK")), Error::Ok);
  ASSERT_EQ(text.Write("+"), Error::Ok);
  ASSERT_EQ(text.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("TARGET"), "keep+");

  dir_.Put("TOLVEN.$1", "stale");
  EXPECT_EQ(file.CreateNew(dir_.Dos("TOLVEN.$1"), 1), Error::AccessDenied);
  // The refused calls before this left the object closed, so it can be used again for a name that
  // is free.
  EXPECT_EQ(file.CreateNew(dir_.Dos("TOLVEN.$2"), 1), Error::Ok);
  EXPECT_TRUE(dir_.Exists("TOLVEN.$2"));
}

}  // namespace
}  // namespace tolven::platform::dos
