// What a sysop setting the door up sees: --help and --version anywhere, --check on sample
// boards made by tolven-sample (as they are and with one thing broken), and the extra log
// line with the Linux path and the system's reason when the door cannot open its link.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/ports/port_select.h"
#include "tests/support/door_process.h"
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;
using test_support::DoorProcessOptions;
using test_support::DoorResult;
using test_support::RunDoorProcess;

const fs::path kBuild = TOLVEN_BINARY_DIR;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file and directory under `dir` with its contents, to show that nothing changed.
std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    tree[fs::relative(entry.path(), dir).string()] = entry.is_regular_file() ? ReadAll(entry.path()) : "<dir>";
  return tree;
}

// A directory of its own with the door program copied in, and a sample board when asked.
class SysopSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolven-setup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }

  void WriteSample(const std::string& options) {
    const std::string command =
        (kBuild / "tolven-sample").string() + " " + options + " " + dir_.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  void InstallDoor() { fs::copy_file(kBuild / "tolven", dir_ / "tolven"); }

  // The door with `args`, started in `workingDir` (the board's directory when empty).
  DoorResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                 const fs::path& workingDir = {}, bool asOrdinaryUser = false) {
    DoorProcessOptions options{.program = (dir_ / "tolven").string(),
                               .args = std::move(args),
                               .workingDir = (workingDir.empty() ? dir_ : workingDir).string(),
                               .env = std::move(env),
                               .withCaller = false};
    options.withFileModesForRoot = asOrdinaryUser;
    return RunDoorProcess(options);
  }

  fs::path dir_;
};

TEST_F(SysopSetup, HelpAndVersionNeedNoBoardAndTouchNoFile) {
  InstallDoor();
  const auto before = Tree(dir_);
  const DoorResult version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(std::regex_search(version.standardOutput,
                                std::regex(R"(^tolven \d+\.\d+\.\d+ \(TOLVEN DOOR v0\.10a for Remote Access 2\.x\)\n)"
                                           R"(\w+ build, )")))
      << version.standardOutput;
  const DoorResult help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part :
       {"usage: tolven [/S]...", "tolven --check", "DOOR_COMn", "DOOR_DRIVE_x", "TOLVEN.CTL", "Exit codes: 0"})
    EXPECT_NE(help.standardOutput.find(part), std::string::npos) << part;
  EXPECT_EQ(Tree(dir_), before);

  // With anything beside it an option is one of the board's arguments: the door runs.
  const DoorResult door = Run({"/S", "--version"});
  EXPECT_EQ(door.exitCode, 1);
  EXPECT_NE(door.standardError.find("No BBS system detected, halting !"), std::string::npos) << door.standardError;
  EXPECT_EQ(door.standardOutput.find("tolven 1"), std::string::npos) << door.standardOutput;
  // The check takes the node argument beside it and nothing else.
  const DoorResult checkWithStatistics = Run({"--check", "/S"});
  EXPECT_EQ(checkWithStatistics.exitCode, 1);
  EXPECT_NE(checkWithStatistics.standardError.find("No BBS system detected, halting !"), std::string::npos)
      << checkWithStatistics.standardError;
}

// The lines of the check that name a thing with its Linux path under the board.
void ExpectResolved(const std::string& report, const fs::path& board, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    const std::regex line("\n  " + item + " +Z:\\\\\\S+ = " + board.string() + R"(\S*)");
    EXPECT_TRUE(std::regex_search(report, line)) << item << " in\n" << report;
  }
}

TEST_F(SysopSetup, CheckResolvesTheSampleBoards) {
  const std::vector<std::string> items = {"CONFIG.RA",   "system dir", "EXITINFO.BBS", "DORINFO1.DEF",
                                          "LANGUAGE.RA", "language 1", "TOLVEN.CTL",   "user file",
                                          "call log",    "TOLVEN.DAT", "door dir",     "log file"};
  WriteSample("");
  InstallDoor();
  auto before = Tree(dir_);
  DoorResult check = Run({"--check"}, {{"RA", dir_.string()}});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  ExpectResolved(check.standardOutput, dir_, items);
  for (const char* part :
       {"single-line", "a local call by Erik Tolven", "\n  node          1 ", "The door can run here."})
    EXPECT_NE(check.standardOutput.find(part), std::string::npos) << part << " in\n" << check.standardOutput;
  EXPECT_EQ(Tree(dir_), before);

  fs::remove_all(dir_);
  fs::create_directory(dir_);
  WriteSample("--nodes 2 --remote 19200");
  InstallDoor();
  before = Tree(dir_);
  const int port = test_support::FreeTcpPort();
  const std::string link = "tcp:127.0.0.1:" + std::to_string(port);
  check = Run({"--check"}, {{"RA", dir_.string()}, {"DOOR_COM1", link}}, dir_ / "NODE2");
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  ExpectResolved(check.standardOutput, dir_, items);
  for (const std::string& part :
       {std::string("multi-line"), std::string("NODE2/EXITINFO.BBS"),
        std::string("a remote call at 19200 bps by Anna Berg"), std::string("\n  node          2 "),
        "COM1: DOOR_COM1=" + link, std::string("(the caller's record is written back)"),
        std::string("(UserDoes.2 tells the other nodes what the caller does)"), std::string("The door can run here.")})
    EXPECT_NE(check.standardOutput.find(part), std::string::npos) << part << " in\n" << check.standardOutput;
  EXPECT_EQ(Tree(dir_), before);
}

// tolven-sample offers the COM ports the door has a link setting for, and no other: a board on
// the last of them can run, the one after it is refused by tolven-sample already.
TEST_F(SysopSetup, TheSamplesComPortsAreTheDoorsPorts) {
  const int last = platform::port::kConfigurablePorts;
  WriteSample("--remote 19200 --com " + std::to_string(last));
  InstallDoor();
  const DoorResult check = Run({"--check"}, {{"RA", dir_.string()}});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  EXPECT_NE(check.standardOutput.find("DOOR_COM" + std::to_string(last)), std::string::npos) << check.standardOutput;

  const std::string refused = (kBuild / "tolven-sample").string() + " --remote 19200 --com " +
                              std::to_string(last + 1) + " " + (dir_ / "other").string() + " 2>/dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0) << refused;
  EXPECT_FALSE(fs::exists(dir_ / "other"));
}

TEST_F(SysopSetup, CheckNamesWhatStopsTheDoor) {
  struct Case {
    const char* name;
    const char* sample;  // tolven-sample options
    std::function<void(const fs::path&)> breakBoard;
    const char* startIn;  // below the board, "" for the board itself
    bool asOrdinaryUser;
    const char* problem;  // a regular expression for the problem line
  };
  const auto remove = [](const char* file) { return [file](const fs::path& d) { fs::remove(d / file); }; };
  // clang-format off
  const Case cases[] = {
      {"no CONFIG.RA", "", remove("CONFIG.RA"), "", false, R"(problem: CONFIG\.RA: not found in the start directory)"},
      {"drop files in a node directory of a single-line board", "",
       [](const fs::path& d) {
         fs::create_directory(d / "NODE1");
         for (const char* f : {"EXITINFO.BBS", "DORINFO1.DEF"}) fs::rename(d / f, d / "NODE1" / f);
       },
       "NODE1", false, R"(problem: EXITINFO\.BBS: Z:\\\S+\\EXITINFO\.BBS = \S+/EXITINFO\.BBS: No such file or directory\n)"
                       R"( +\(there is one in the start directory)"},
      {"TOLVEN.CTL missing", "", remove("TOLVEN.CTL"), "", false,
       R"(problem: TOLVEN\.CTL: Z:\\\S+ = \S+/TOLVEN\.CTL: No such file or directory)"},
      {"user file on an unmapped drive", "",
       [](const fs::path& d) {
         std::string control = ReadAll(d / "TOLVEN.CTL");
         control = std::regex_replace(control, std::regex(R"(Z:\\\S*USERS\.BBS)"), R"(C:\RA\USERS.BBS)");
         std::ofstream(d / "TOLVEN.CTL", std::ios::binary) << control;
       },
       "", false, R"(problem: user file: C:\\RA\\USERS\.BBS: drive C: is not mapped \(DOOR_DRIVE_C is not set\))"},
      {"door directory not writable", "", [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
       "", true, R"(problem: door dir: Z:\\\S+ = \S+: cannot create files in \S+: Permission denied)"},
      {"DORINFO1.DEF missing on a remote call", "--remote 19200", remove("DORINFO1.DEF"), "", false,
       R"(problem: DORINFO1\.DEF: Z:\\\S+ = \S+: No such file or directory \(a remote call needs its COM port\))"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteSample(c.sample);
    InstallDoor();
    c.breakBoard(dir_);
    const auto before = Tree(dir_);
    const DoorResult check = Run({"--check"}, {{"RA", dir_.string()}}, dir_ / c.startIn, c.asOrdinaryUser);
    EXPECT_EQ(check.exitCode, 1) << check.standardOutput;
    EXPECT_TRUE(std::regex_search(check.standardOutput, std::regex(c.problem))) << check.standardOutput;
    EXPECT_NE(check.standardOutput.find("The door cannot run here"), std::string::npos) << check.standardOutput;
    EXPECT_EQ(Tree(dir_), before);
  }
}

// Without its language texts the door still runs: the check warns of each step of the way
// the start would fall back, down to the built-in texts.
TEST_F(SysopSetup, CheckWarnsOfMissingTexts) {
  WriteSample("");
  InstallDoor();
  fs::remove(dir_ / "ENGLISH.RAL");
  const DoorResult check = Run({"--check"}, {{"RA", dir_.string()}});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  for (const char* pattern :
       {R"(\n  LANGUAGE\.RA +Z:\\\S+ = \S+/LANGUAGE\.RA\n)",
        R"(\nwarning: language 1: Z:\\\S+ = \S+/ENGLISH\.RAL: No such file or directory\n)",
        R"(\nwarning: ENGLISH\.RAL: Z:\\\S+ = \S+: No such file or directory\n)",
        R"(\n +\(the door would run on its built-in texts\)\n)", R"(\nThe door can run here\.\n)"})
    EXPECT_TRUE(std::regex_search(check.standardOutput, std::regex(pattern))) << pattern << " in\n"
                                                                              << check.standardOutput;
}

// The fossil-driver message stays as it was; the log line after it, also on standard error,
// says why the link could not be opened.
TEST_F(SysopSetup, LinkThatCannotOpenIsExplained) {
  int port = 0;
  const int busy = test_support::ListenOnLoopback(1, port);
  ASSERT_GE(busy, 0);
  const std::string link = "tcp:127.0.0.1:" + std::to_string(port);

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> breakBoard;
    std::string reason;  // a regular expression
  };
  // clang-format off
  const Case cases[] = {
      {"port in use", [](const fs::path&) {}, "DOOR_COM1=" + link + ": cannot listen: Address already in use"},
      {"DORINFO1.DEF missing", [](const fs::path& d) { fs::remove(d / "DORINFO1.DEF"); },
       R"(DORINFO1\.DEF not found at Z:\\\S+\\DorInfo1\.Def = \S+/DorInfo1\.Def: No such file or directory)"},
      {"DORINFO1.DEF short", [](const fs::path& d) { std::ofstream(d / "DORINFO1.DEF", std::ios::binary) << "The Tolven Board\r\nErik\r\n"; },
       R"(DORINFO1\.DEF at Z:\\\S+ = \S+ names no COM port \(its fourth line is ""\))"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteSample("--remote 19200");
    InstallDoor();
    c.breakBoard(dir_);
    const DoorResult result = Run({}, {{"RA", dir_.string()}, {"DOOR_COM1", link}});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.screen.find("Unable to initialize fossil driver!!"), std::string::npos) << result.screen;
    const std::string line = "Unable to initialize fossil driver: " + c.reason;
    EXPECT_TRUE(std::regex_match(ReadAll(dir_ / "TOLVEN.LOG"),
                                 std::regex(R"(> \d\d-\w{3} \d\d:\d\d:\d\d RA01 )" + line + "\r\n")))
        << ReadAll(dir_ / "TOLVEN.LOG");
    EXPECT_TRUE(std::regex_search(result.standardError, std::regex("tolven: " + line + "\n"))) << result.standardError;
  }
  ::close(busy);
}

}  // namespace
}  // namespace tolven
