// The built door on boards that keep no RA files: the sample board's call log and user file
// beside the door, CONFIG.RA, EXITINFO.BBS, DORINFO1.DEF and USERON.BBS taken away, and the
// caller in one of the drop files today's boards write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/board_drop_files.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;
using test_support::BoardCallerFields;
using test_support::DoorProcess;
using test_support::DoorResult;

// Runs the built door in a scratch board directory against drop files in several formats, and
// checks both what it reads from them and what it refuses. The fixture installs the sample board
// and strips its RA files, so the caller's details have to come from the drop file a test writes.
// One test takes each good format through a --check run and then a real session. The other feeds
// in broken files and things that are not regular files, and expects exit code 1 with the problem
// named. All rounds of a test share one directory, so a drop file must be written before the door
// starts and removed before the next round.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class BoardStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/tolven-board-XXXXXX";
    dir_ = mkdtemp(pattern);
    test_support::InstallSampleBoard(dir_.string());
    // fs::remove returns false for a missing file instead of throwing, so a name the sample board
    // lacks does no harm here.
    for (const char* ra : {"CONFIG.RA", "MODEM.RA", "LIMITS.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS"})
      fs::remove(dir_ / ra);
  }
  void TearDown() override { fs::remove_all(dir_); }

  DoorProcess Start(std::map<std::string, std::string> env = {}, bool onHandle = false,
                    std::vector<std::string> args = {}) {
    test_support::DoorProcessOptions options{.program = (dir_ / "tolven").string(),
                                             .args = std::move(args),
                                             .workingDir = dir_.string(),
                                             .env = std::move(env)};
    // On the DOOR32.SYS handle, DOOR_COM1 stays unset.
    if (onHandle) options.callerVariable = "TOLVEN_TEST_UNUSED";
    // Returned as a temporary, so the process object is built directly in the caller's variable
    // and is neither copied nor moved.
    return DoorProcess(options);
  }

  fs::path dir_;
};

struct FormatCase {
  const char* file;
  // A function and not ready-made lines, so that every format is built from the same caller
  // fields.
  std::vector<std::string> (*lines)(const BoardCallerFields&);
  std::string lineEnd;
  const char* emulationLine;  // in --check
};

TEST_F(BoardStart, EachDropFileGivesTheCallerAndStaysAsItWas) {
  BoardCallerFields caller;
  caller.handle = 3;
  caller.node = 2;
  const FormatCase cases[] = {
      {"door32.sys", test_support::Door32Lines, "\r\n", "emulation ANSI (line 10)"},
      {"DOOR.SYS", test_support::DoorSysLines, "\n", "emulation ANSI (line 20)"},
      {"DORINFO1.DEF", test_support::DorInfoLines, "\r\n", "emulation ANSI (line 10)"},
      {"DORINFO2.DEF", test_support::DorInfoLines, "\n", "emulation ANSI (line 10)"},
      {"chain.txt", test_support::ChainTxtLines, "\r\n", "emulation ANSI (line 14)"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.file);
    test_support::WriteLines((dir_ / c.file).string(), c.lines(caller), c.lineEnd);
    // Taken before any run and read in binary, so the comparison after the session catches even a
    // changed line ending.
    const std::string before = ReadAll(dir_ / c.file);
    const bool door32 = std::string(c.file) == "door32.sys";
    std::map<std::string, std::string> env;
    if (std::string(c.file) == "DORINFO2.DEF") {
      // A decoy: DORINFO1.DEF names another caller, so finding Jane Doe shows that node 2 led the
      // door to DORINFO2.DEF.
      test_support::WriteLines((dir_ / "DORINFO1.DEF").string(), test_support::DorInfoLines({.name = "Other One"}));
      env["DOOR_NODE"] = "2";
    }

    DoorResult check = test_support::RunDoorProcess({.program = (dir_ / "tolven").string(),
                                                     .args = {"--check"},
                                                     .workingDir = dir_.string(),
                                                     .env = env,
                                                     .withCaller = false});
    EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
    // The name, security and minutes texts stop at "(line " because their line differs by format;
    // the emulation text pins the number, for example 20 for DOOR.SYS and 14 for chain.txt.
    for (const std::string& part :
         {std::string("name Jane Doe (line "), std::string("security 30 (line "), std::string("minutes left 42 (line "),
          std::string(c.emulationLine), std::string("setting       system_dir = "), std::string("(built-in default)"),
          std::string("The door can run here.")})
      EXPECT_NE(check.standardOutput.find(part), std::string::npos) << part << " in\n" << check.standardOutput;

    // The door itself is told its node as boards pass it, as an argument; so is the check.
    const bool byArgument = env.erase("DOOR_NODE") == 1;
    if (byArgument) {
      const DoorResult checkByArgument = test_support::RunDoorProcess({.program = (dir_ / "tolven").string(),
                                                                       .args = {"--check", "/N:2"},
                                                                       .workingDir = dir_.string(),
                                                                       .env = env,
                                                                       .withCaller = false});
      EXPECT_EQ(checkByArgument.exitCode, 0);
      EXPECT_EQ(checkByArgument.standardOutput, check.standardOutput);
    }
    DoorProcess door = Start(env, door32, byArgument ? std::vector<std::string>{"/N:2"} : std::vector<std::string>{});
    // The screen is dumped only after this text has arrived, since an earlier dump could miss the
    // status text. A failure here leaves the whole test, so later formats are not tried.
    ASSERT_TRUE(door.WaitForCallerText(" of ")) << door.CallerReceived();
    const std::string screen = door.RequestScreenDump();
    // Only the last 162 characters are searched, or the whole dump if it is shorter, so a match
    // higher up in the screen does not count.
    const std::string status = screen.substr(screen.size() > 162 ? screen.size() - 162 : 0);
    EXPECT_NE(status.find("Jane Doe"), std::string::npos) << screen;
    EXPECT_NE(status.find("42"), std::string::npos) << screen;
    door.Send("q");
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(ReadAll(dir_ / c.file), before);
    EXPECT_FALSE(fs::exists(dir_ / "EXITINFO.BBS"));
    EXPECT_FALSE(fs::exists(dir_ / "USERON.BBS"));
    // Clears all five names, the decoy included; a file left over could be picked up in place of
    // the next round's.
    for (const char* f : {"door32.sys", "DOOR.SYS", "DORINFO1.DEF", "DORINFO2.DEF", "chain.txt"}) fs::remove(dir_ / f);
  }
}

TEST_F(BoardStart, AMalformedDropFileIsNamedAndEndsTheStartWithCodeOne) {
  const auto lines = [](std::vector<std::string> l, std::size_t at, std::string value) {
    l[at] = std::move(value);
    return l;
  };
  const struct {
    const char* file;
    std::vector<std::string> lines;
    const char* problem;
  } cases[] = {
      {"DOOR32.SYS", {"2", "-1"}, "too short for DOOR32.SYS: 2 lines, at least 9 needed"},
      {"DOOR.SYS", lines(test_support::DoorSysLines({}), 14, "high"),
       "line 15 (security level) is \"high\", not a number"},
      {"DORINFO1.DEF", lines(test_support::DorInfoLines({}), 8, std::string(400, 'x')),
       "line 9 is longer than 255 characters"},
      {"CHAIN.TXT", lines(test_support::ChainTxtLines({}), 2, std::string("\x01\x02\x03", 3)),
       "line 3 holds control bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test_support::WriteLines((dir_ / c.file).string(), c.lines);
    DoorProcess door = Start();
    // No key is sent: the door has to end by itself.
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 1);
    // Both streams are joined, so the test does not depend on which one carries the message.
    const std::string told = result.standardOutput + result.standardError;
    EXPECT_NE(told.find((dir_ / c.file).string()), std::string::npos) << told;
    EXPECT_NE(told.find(c.problem), std::string::npos) << told;
    fs::remove(dir_ / c.file);
  }

  // What is no file at all, named by DOOR_DROP or standing where the board's file would.
  ASSERT_EQ(::mkfifo((dir_ / "DOOR32.SYS").c_str(), 0600), 0);
  {
    std::ofstream huge(dir_ / "big.sys", std::ios::binary);
    // Seeking to 2^30 and writing one byte gives a length of 1 GiB plus 1 without writing the
    // rest. The enclosing block closes the stream, so the byte is flushed before a door starts.
    huge.seekp(1 << 30);
    huge << 'x';
  }
  fs::create_directory(dir_ / "dir.sys");
  const struct {
    std::map<std::string, std::string> env;
    const char* problem;
  } others[] = {
      {{}, "DOOR32.SYS: a FIFO, not a regular file"},
      {{{"DOOR_DROP", (dir_ / "big.sys").string()}}, "big.sys: longer than 64 KiB: not a drop file"},
      {{{"DOOR_DROP", (dir_ / "dir.sys").string()}}, "dir.sys: a directory, not a regular file"},
      {{{"DOOR_DROP", "/dev/zero"}}, "/dev/zero: a device, not a regular file"},
  };
  for (const auto& c : others) {
    SCOPED_TRACE(c.problem);
    DoorProcess door = Start(c.env);
    // Opening a FIFO without a writer can block, and /dev/zero never reaches an end, so the limit
    // turns a hang into a failure that timedOut tells apart from a wrong exit code.
    const DoorResult result = door.Wait(std::chrono::seconds(20));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    const std::string told = result.standardOutput + result.standardError;
    EXPECT_NE(told.find(c.problem), std::string::npos) << told;
  }
}

}  // namespace
}  // namespace tolven
