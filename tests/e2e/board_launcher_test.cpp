// Two callers on two nodes of a board without RA files, started as the Linux boards start a
// native door (tests/support/board_launcher.h), with tolven-record as the board's logon and
// logoff event: each caller sees the other in the list, with log-on and log-off times, and a
// hang-up inside the door ends it and frees the node.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "door/records.h"
#include "tests/support/board_drop_files.h"
#include "tests/support/board_launcher.h"
#include "tools/lib/bbs_writer.h"
#include "tools/lib/sample_bbs.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;
using test_support::BoardCall;
using test_support::BoardCallOptions;
using test_support::BoardIo;

const fs::path kBuild = TOLVEN_BINARY_DIR;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The row of the screen that holds `text`, empty when none does.
std::string RowWith(const std::string& screen, const std::string& text) {
  std::size_t start = 0;
  while (start < screen.size()) {
    const std::size_t end = screen.find('\n', start);
    const std::string row = screen.substr(start, end - start);
    if (row.find(text) != std::string::npos) return row;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

class BoardLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolven-launch-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* dir : {"door", "data", "node1", "node2"}) fs::create_directory(root_ / dir);
    // The sample board's control file, its user file moved to the board's data directory.
    tools::WriteSampleBbs((root_ / "sample").string());
    std::string control = ReadAll(root_ / "sample" / "TOLVEN.CTL");
    control = std::regex_replace(control, std::regex(R"(Z:\\\S*USERS\.BBS)"),
                                 tools::DosFormPath((root_ / "data" / "USERS.BBS").string()));
    std::ofstream(root_ / "door" / "TOLVEN.CTL", std::ios::binary) << control;
    fs::remove_all(root_ / "sample");
    std::ofstream(root_ / "door" / "DOOR.CFG")
        << "# the board's data\nsystem_dir = " << (root_ / "data").string() << "\nmulti_line = yes\n";
    for (const char* program : {"tolven", "tolven-record"}) fs::copy_file(kBuild / program, root_ / "door" / program);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Node(int n) const { return root_ / ("node" + std::to_string(n)); }

  // The board's logon or logoff event for the caller on node n.
  void Event(int node, const std::string& name, const char* event) {
    test_support::BoardCallerFields caller;
    caller.name = caller.alias = name;
    caller.node = node;
    test_support::WriteLines((Node(node) / "door32.sys").string(), test_support::Door32Lines(caller));
    const std::string command = "cd '" + Node(node).string() + "' && env -u DOOR_DROP -u DOOR_SETTINGS '" +
                                (root_ / "door" / "tolven-record").string() + "' " + event;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  BoardCallOptions Call(BoardIo io, int node, const std::string& name) const {
    return {.io = io,
            .program = (root_ / "door" / "tolven").string(),
            .nodeDir = Node(node).string(),
            .node = node,
            .name = name,
            .minutesLeft = 30,
            .env = {}};
  }

  std::vector<door::CallRecord> Calls() const {
    return tools::ReadRecords<door::CallRecord>((root_ / "data" / "LASTCALL.BBS").string());
  }

  fs::path root_;
};

TEST_F(BoardLauncher, TwoNodesSeeEachOtherAndAHangUpFreesTheNode) {
  // Both log on, both doors run at once: one on its DOOR32.SYS socket, one connected back.
  Event(1, "Alice Ames", "logon");
  Event(2, "Bob Burns", "logon");
  {
    BoardCall alice(Call(BoardIo::Door32Handle, 1, "Alice Ames"));
    BoardCall bob(Call(BoardIo::ConnectBack, 2, "Bob Burns"));
    ASSERT_TRUE(alice.WaitForText(" of ")) << alice.Received();
    ASSERT_TRUE(bob.WaitForText(" of ")) << bob.Received();
    const std::vector<door::CallRecord> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    const std::string aliceScreen = alice.ScreenDump();
    const std::string bobScreen = bob.ScreenDump();
    EXPECT_NE(RowWith(aliceScreen, "Bob Burns").find(calls[1].get(door::CallRecord::logOn).str()), std::string::npos)
        << aliceScreen;
    EXPECT_NE(RowWith(bobScreen, "Alice Ames").find("NEW"), std::string::npos) << bobScreen;
    EXPECT_TRUE(fs::exists(root_ / "data" / "UserDoes.1"));
    EXPECT_TRUE(fs::exists(root_ / "data" / "UserDoes.2"));
    alice.Send("q");
    bob.Send("q");
    EXPECT_EQ(alice.Wait(), 0);
    EXPECT_EQ(bob.Wait(), 0);
  }
  Event(1, "Alice Ames", "logoff");
  Event(2, "Bob Burns", "logoff");
  std::vector<door::CallRecord> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const door::CallRecord& call : calls) EXPECT_FALSE(call.get(door::CallRecord::logOff).empty());

  // The second calls: on the board's pseudo-terminal, and on the DOOR32.SYS socket. Each sees
  // the other's first call with its log-on and log-off time; the second caller hangs up.
  Event(1, "Alice Ames", "logon");
  Event(2, "Bob Burns", "logon");
  {
    BoardCall alice(Call(BoardIo::PtyStdio, 1, "Alice Ames"));
    BoardCall bob(Call(BoardIo::Door32Handle, 2, "Bob Burns"));
    ASSERT_TRUE(alice.WaitForText(" of ")) << alice.Received();
    ASSERT_TRUE(bob.WaitForText(" of ")) << bob.Received();
    EXPECT_EQ(alice.Received().find("Unable to use"), std::string::npos) << alice.Received();
    const std::string aliceScreen = alice.ScreenDump();
    const std::string bobFirst = RowWith(aliceScreen, "Bob Burns");
    EXPECT_NE(bobFirst.find(calls[1].get(door::CallRecord::logOn).str() + "  " +
                            calls[1].get(door::CallRecord::logOff).str()),
              std::string::npos)
        << aliceScreen;
    const std::string bobScreen = bob.ScreenDump();
    EXPECT_NE(RowWith(bobScreen, "Alice Ames").find(calls[0].get(door::CallRecord::logOff).str()), std::string::npos)
        << bobScreen;

    bob.HangUp();
    EXPECT_EQ(bob.Wait(), 0);
    EXPECT_FALSE(fs::exists(root_ / "data" / "UserDoes.2"));
    // On the pseudo-terminal the hang-up reaches the door as the terminal's SIGHUP.
    alice.HangUp();
    EXPECT_EQ(alice.Wait(), 0);
    EXPECT_FALSE(fs::exists(root_ / "data" / "UserDoes.1"));
  }
  // The board keeps no language texts: the door runs on its own, with nothing to warn of.
  const std::string log = ReadAll(root_ / "door" / "BOLK.LOG");
  EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
  EXPECT_NE(log.find("RA01 Carrier lost."), std::string::npos) << log;
  EXPECT_NE(log.find("RA02 Carrier lost."), std::string::npos) << log;
  Event(1, "Alice Ames", "logoff");
  Event(2, "Bob Burns", "logoff");
  calls = Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].get(door::CallRecord::callCount), 2);
  for (const door::CallRecord& call : calls) EXPECT_FALSE(call.get(door::CallRecord::logOff).empty());
  // The board's drop files are as the board wrote them, and no RA file was made beside them.
  for (int node : {1, 2}) {
    EXPECT_FALSE(fs::exists(Node(node) / "EXITINFO.BBS"));
    EXPECT_TRUE(fs::exists(Node(node) / "door32.sys"));
  }
}

}  // namespace
}  // namespace tolven
