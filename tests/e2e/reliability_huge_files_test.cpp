// BBS files of many gigabytes (sparse, so they cost no disk): while the door reads through one
// of them, SIGTERM still ends it at once, through the exit procedure. The door is stopped
// while the file is open, the signal sent, and the door let go on; what it reads from then on
// until it has ended is the measure: a few thousand records, never the rest of the file.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/e2e/reliability_bbs.h"
#include "tests/support/shell_tools.h"

namespace tolven::reliability {
namespace {

using test_support::DoorProcess;
using test_support::DoorResult;

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;
// What the door may read after the request: the records before its next check and what the
// exit procedure reads.
constexpr std::uintmax_t kReadAfterTheRequest = 64u << 20;

std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The process state letter of /proc/<pid>/stat (R, S, T, Z, ...), or 0 when it is gone.
char State(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '\0' : stat[paren + 2];
}

// Bytes the process has read so far (also once it has ended and is not reaped yet).
std::uintmax_t BytesRead(pid_t pid) {
  std::smatch match;
  const std::string io = ProcFile(pid, "io");
  return std::regex_search(io, match, std::regex(R"(rchar: (\d+))")) ? std::stoull(match[1]) : 0;
}

bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == path) return true;
  }
  return false;
}

TEST(ReliabilityHugeFiles, SigtermEndsTheDoorWhileItReadsAHugeFile) {
  struct Case {
    const char* file;
    std::uintmax_t size;
  };
  // clang-format off
  const Case cases[] = {
      {"LASTCALL.BBS", 8 * kGiB},
      {"USERON.BBS", 8 * kGiB},
      // Its last label line never ends.
      {"TOLVEN.CTL", 8 * kGiB},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ReliabilityBbs bbs(1);
    const std::string path = std::filesystem::canonical(bbs.Files().Path(c.file));
    std::filesystem::resize_file(path, c.size);
    DoorProcess door(bbs.Door(1));
    const pid_t pid = door.Pid();
    ASSERT_TRUE(test_support::Eventually([&] { return HasOpen(pid, path); }, std::chrono::seconds(20)))
        << "never opened";
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(test_support::Eventually([&] { return State(pid) == 'T'; }));
    const std::uintmax_t readBefore = BytesRead(pid);
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    EXPECT_TRUE(test_support::Eventually([&] { return State(pid) == 'Z'; }, std::chrono::seconds(30)))
        << "still reading";
    const std::uintmax_t readAfter = BytesRead(pid);
    const DoorResult result = door.Wait(std::chrono::seconds(5));
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_LT(readAfter - readBefore, kReadAfterTheRequest);
    EXPECT_LT(readAfter, c.size / 2);
    const auto dropFile = bbs.Files().ReadRecords<ExitInfo>(ReliabilityBbs::DropFile(1));
    ASSERT_FALSE(dropFile.empty());
    EXPECT_TRUE(std::regex_match(dropFile[0].get(ExitInfo::writtenAt).str(), std::regex(R"(\d\d:\d\d)")));
  }
}

}  // namespace
}  // namespace tolven::reliability
