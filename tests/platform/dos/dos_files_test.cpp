#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;

class DosFilesTest : public testing::Test {
 protected:
  DosTestDir dir;
};

TEST_F(DosFilesTest, OpenFindsTheFileWhateverTheCaseAndReportsErrors) {
  dir.Put("CONFIG.RA", "abc");
  dir.MakeDir("SUB");
  File file;
  ASSERT_EQ(file.Open(dir.Dos("Config.RA"), kReadDenyWrite, 1), kOk);
  char bytes[3] = {};
  std::size_t got = 0;
  ASSERT_EQ(file.Read(bytes, 3, &got), kOk);
  EXPECT_EQ(std::string(bytes, got), "abc");
  ASSERT_EQ(file.Close(), kOk);

  EXPECT_EQ(file.Open(dir.Dos("MISSING.RA"), kReadDenyWrite, 1), kFileNotFound);
  EXPECT_EQ(file.Open(dir.Dos("NODIR\\CONFIG.RA"), kReadDenyWrite, 1), kPathNotFound);
  EXPECT_EQ(file.Open(dir.Dos("SUB"), kReadDenyWrite, 1), kAccessDenied);
  EXPECT_EQ(file.Open(dir.Dos("CONFIG.RA"), 0x23, 1), kInvalidAccessCode);
  EXPECT_EQ(file.Open(dir.Dos("CONFIG.RA"), 0x70, 1), kInvalidAccessCode);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Read(bytes, 1, &got), kFileNotOpen);
  EXPECT_EQ(file.Write(bytes, 1), kFileNotOpen);

  ASSERT_EQ(file.Open(dir.Dos("CONFIG.RA"), kReadDenyWrite, 1), kOk);
  EXPECT_EQ(file.Write("x", 1), kAccessDenied);
  EXPECT_EQ(dir.Get("CONFIG.RA"), "abc");
}

TEST_F(DosFilesTest, TrailingBlanksAreNotPartOfAName) {
  dir.Put("USERS.BBS", "users");
  dir.Put("ODD ", "odd");
  File file;
  ASSERT_EQ(file.Open(dir.Dos("USERS.BBS   "), kReadDenyWrite, 1), kOk);
  char bytes[5] = {};
  std::size_t got = 0;
  ASSERT_EQ(file.Read(bytes, 5, &got), kOk);
  EXPECT_EQ(std::string(bytes, got), "users");
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_TRUE(FindFirst(dir.Dos("users.bbs ")));

  // A Linux file whose name ends in a blank cannot be named in DOS form.
  EXPECT_EQ(file.Open(dir.Dos("ODD "), kReadDenyWrite, 1), kFileNotFound);
  EXPECT_FALSE(FindFirst(dir.Dos("ODD ")));
  ASSERT_EQ(file.Create(dir.Dos("NEW.TXT  "), 1), kOk);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_TRUE(dir.Exists("NEW.TXT"));
  EXPECT_EQ(dir.Get("ODD "), "odd");
}

TEST_F(DosFilesTest, CreateUsesTheSpellingGivenAndEmptiesAnExistingFile) {
  File file;
  ASSERT_EQ(file.Create(dir.Dos("Tolven.Dat"), 1), kOk);
  ASSERT_EQ(file.Write("12345", 5), kOk);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_EQ(dir.Get("Tolven.Dat"), "12345");

  ASSERT_EQ(file.Create(dir.Dos("TOLVEN.DAT"), 1), kOk);  // the existing entry, emptied
  ASSERT_EQ(file.Write("9", 1), kOk);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_EQ(dir.Get("Tolven.Dat"), "9");
  EXPECT_FALSE(dir.Exists("TOLVEN.DAT"));
}

TEST_F(DosFilesTest, RecordsAreWholeAndAShortFinalRecordIsNotRead) {
  dir.Put("CALLS.BBS", "AAAABBBBCC");
  File file;
  ASSERT_EQ(file.Open(dir.Dos("CALLS.BBS"), kReadDenyWrite, 4), kOk);
  std::uint32_t records = 0;
  ASSERT_EQ(file.Size(&records), kOk);
  EXPECT_EQ(records, 2u);

  char buffer[13] = "............";
  std::size_t got = 0;
  ASSERT_EQ(file.Read(buffer, 3, &got), kOk);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(std::string(buffer), "AAAABBBB....");  // the short record left the buffer alone
  std::uint32_t position = 0;
  ASSERT_EQ(file.Position(&position), kOk);
  EXPECT_EQ(position, 2u);
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.Read(buffer, 1, nullptr), kDiskReadError);  // no count to report the shortfall

  ASSERT_EQ(file.Seek(1), kOk);
  EXPECT_FALSE(file.Eof());
  ASSERT_EQ(file.Read(buffer, 1, nullptr), kOk);
  EXPECT_EQ(std::string(buffer, 4), "BBBB");
}

TEST_F(DosFilesTest, ReadBytesKeepsTheCallersDefaultsBeyondAShortFile) {
  dir.Put("EXITINFO.BBS", "12345");
  File file;
  ASSERT_EQ(file.Open(dir.Dos("EXITINFO.BBS"), kReadDenyWrite, 8), kOk);
  std::size_t records = 1;
  char record[8];
  std::memset(record, '-', sizeof record);
  ASSERT_EQ(file.Read(record, 1, &records), kOk);
  EXPECT_EQ(records, 0u);

  std::size_t got = 0;
  ASSERT_EQ(file.ReadBytes(record, sizeof record, &got), kOk);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(record, sizeof record), "12345---");
}

TEST_F(DosFilesTest, WritesRecordsAtTheSeekPosition) {
  File file;
  ASSERT_EQ(file.Create(dir.Dos("USERON.BBS"), 3), kOk);
  ASSERT_EQ(file.Write("aaabbbccc", 3), kOk);
  ASSERT_EQ(file.Seek(1), kOk);
  ASSERT_EQ(file.Write("XYZ", 1), kOk);
  std::uint32_t position = 0;
  ASSERT_EQ(file.Position(&position), kOk);
  EXPECT_EQ(position, 2u);
  ASSERT_EQ(file.Close(), kOk);
  EXPECT_EQ(dir.Get("USERON.BBS"), "aaaXYZccc");
}

// Another process holds the file open in a sharing mode until the test is done with it.
class OtherProcess {
 public:
  OtherProcess(const std::string& dosName, std::uint8_t mode) {
    int ready[2];
    int done[2];
    if (pipe(ready) != 0 || pipe(done) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(done[1]);
      File file;
      const char result = file.Open(dosName, mode, 1) == kOk ? 'y' : 'n';
      (void)!write(ready[1], &result, 1);
      char ignored;
      (void)!read(done[0], &ignored, 1);
      _exit(0);
    }
    close(ready[1]);
    close(done[0]);
    done_ = done[1];
    char result = 'n';
    opened_ = read(ready[0], &result, 1) == 1 && result == 'y';
    close(ready[0]);
  }
  ~OtherProcess() {
    if (done_ >= 0) close(done_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  bool Opened() const { return opened_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool opened_ = false;
};

// An open that would wait on a lock kills the test rather than hanging it.
class NoWaiting {
 public:
  NoWaiting() { alarm(10); }
  ~NoWaiting() { alarm(0); }
};

TEST_F(DosFilesTest, SharingModesAcrossProcessesRefuseAtOnce) {
  struct Case {
    std::uint8_t held;
    std::uint8_t wanted;
    int expected;
  };
  const std::vector<Case> cases = {
      {kReadDenyWrite, kReadWriteExclusive, kAccessDenied},
      {kReadDenyWrite, kWriteExclusive, kAccessDenied},
      {kReadDenyWrite, kReadWriteShared, kAccessDenied},
      {kReadDenyWrite, kReadDenyWrite, kOk},
      {kReadDenyWrite, kReadShared, kOk},
      {kReadDenyWrite, kReadWriteCompat, kOk},
      {kReadWriteExclusive, kReadDenyWrite, kAccessDenied},
      {kReadWriteExclusive, kReadShared, kAccessDenied},
      {kReadWriteExclusive, kReadWriteShared, kAccessDenied},
      {kWriteExclusive, kReadDenyWrite, kAccessDenied},
      {kReadShared, kReadWriteShared, kOk},
      {kReadWriteShared, kReadShared, kOk},
      {kReadWriteShared, kReadWriteShared, kOk},
  };
  dir.Put("USERON.BBS", "data");
  const std::string name = dir.Dos("USERON.BBS");
  for (const Case& c : cases) {
    OtherProcess other(name, c.held);
    ASSERT_TRUE(other.Opened());
    NoWaiting guard;
    File file;
    EXPECT_EQ(file.Open(name, c.wanted, 1), c.expected)
        << "held " << int(c.held) << ", wanted " << int(c.wanted);
  }
}

TEST_F(DosFilesTest, CreateDoesNotEmptyAFileAnotherProcessHolds) {
  dir.Put("EXITINFO.BBS", "keep");
  const std::string name = dir.Dos("EXITINFO.BBS");
  OtherProcess other(name, kReadDenyWrite);
  ASSERT_TRUE(other.Opened());
  NoWaiting guard;
  File file;
  EXPECT_EQ(file.Create(name, 1), kAccessDenied);
  EXPECT_EQ(dir.Get("EXITINFO.BBS"), "keep");
}

TEST_F(DosFilesTest, ClosingReleasesTheSharingLock) {
  dir.Put("USERON.BBS", "data");
  const std::string name = dir.Dos("USERON.BBS");
  File first;
  ASSERT_EQ(first.Open(name, kReadWriteExclusive, 1), kOk);
  File moved = std::move(first);
  EXPECT_FALSE(first.IsOpen());
  {
    File second;
    EXPECT_EQ(second.Open(name, kReadDenyWrite, 1), kAccessDenied);
  }
  ASSERT_EQ(moved.Close(), kOk);
  File third;
  EXPECT_EQ(third.Open(name, kReadDenyWrite, 1), kOk);
}

TEST_F(DosFilesTest, FindFirstAndDelete) {
  dir.Put("NODE1.MSG", "x");
  dir.MakeDir("Sub");
  EXPECT_TRUE(FindFirst(dir.Dos("node1.msg")));
  EXPECT_TRUE(FindFirst(dir.Dos("SUB")));
  EXPECT_FALSE(FindFirst(dir.Dos("NODE2.MSG")));

  EXPECT_EQ(DeleteFile(dir.Dos("Node1.Msg")), kOk);
  EXPECT_FALSE(dir.Exists("NODE1.MSG"));
  EXPECT_EQ(DeleteFile(dir.Dos("NODE1.MSG")), kFileNotFound);
  EXPECT_EQ(DeleteFile(dir.Dos("SUB")), kAccessDenied);
  EXPECT_TRUE(dir.Exists("Sub"));
}

}  // namespace
}  // namespace tolven::platform::dos
