// tolven-record as a board's logon and logoff event: the call log and user file it keeps,
// the size it keeps the log to, nodes that log on at the same moment, and bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "door/records.h"
#include "runtime/state/user_record.h"
#include "tests/support/board_drop_files.h"
#include "tools/lib/bbs_writer.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;
using door::CallRecord;
using state::UserRecord;

// Each test runs the real tolven-record in a temporary tree of its own: a copy of the program
// beside a DOOR.CFG that points to the data directory, and one directory per node to start in. A
// test writes a caller's drop file with Drop, starts the program through Run, and then reads the
// record files back with Calls and Users. Drop has to come before a logon that should succeed,
// because a logon in a node directory without a drop file fails.
class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolven-record-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
    root_ = mkdtemp(pattern);
    fs::create_directory(root_ / "data");
    fs::copy_file(fs::path(TOLVEN_BINARY_DIR) / "tolven-record", root_ / "tolven-record");
    // The temporary stream closes at the end of the statement, so the settings are complete on
    // disk before a run reads them.
    std::ofstream(root_ / "DOOR.CFG") << "system_dir = " << (root_ / "data").string() << "\n";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path NodeDir(int node) {
    const fs::path dir = root_ / ("node" + std::to_string(node));
    // An existing directory is no error here, so Drop and Run can both ask for the same node.
    fs::create_directories(dir);
    return dir;
  }
  void Drop(int node, const std::string& name) {
    test_support::BoardCallerFields caller;
    caller.name = caller.alias = name;
    caller.node = node;
    test_support::WriteLines((NodeDir(node) / "DOOR32.SYS").string(), test_support::Door32Lines(caller));
  }
  // The exit code of tolven-record with `arguments` in node n's directory; its error output
  // lands in `errors`.
  int Run(int node, const std::string& arguments) {
    const fs::path errors = root_ / "errors";
    // The paths are quoted but `arguments` is not, so the shell splits "logon --keep-calls 3" into
    // three words. Unsetting the two variables keeps the tester's environment out of the run.
    const std::string command = "cd '" + NodeDir(node).string() + "' && env -u DOOR_DROP -u DOOR_SETTINGS '" +
                                (root_ / "tolven-record").string() + "' " + arguments + " 2>'" + errors.string() + "'";
    // The result is a wait status, not the exit code: an exit with 2 arrives as 512, and
    // WEXITSTATUS turns it back into 2.
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    errors_.assign(std::istreambuf_iterator<char>(in), {});
    return WEXITSTATUS(status);
  }
  std::vector<CallRecord> Calls() const {
    return tools::ReadRecords<CallRecord>((root_ / "data" / "LASTCALL.BBS").string());
  }
  std::vector<UserRecord> Users() const {
    return tools::ReadRecords<UserRecord>((root_ / "data" / "USERS.BBS").string());
  }

  fs::path root_;
  // Replaced by every Run, so a failed assertion shows the messages of the latest run only.
  std::string errors_;
};

TEST_F(Record, ALogonAddsTheCallAndTheCallerAndALogoffClosesIt) {
  Drop(3, "Ann Lee");
  ASSERT_EQ(Run(3, "logon"), 0) << errors_;
  ASSERT_EQ(Run(3, "logoff"), 0) << errors_;
  ASSERT_EQ(Run(3, "logoff"), 0) << errors_;  // no open call: nothing changes
  ASSERT_EQ(Run(3, "logon"), 0) << errors_;
  const std::vector<CallRecord> calls = Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].get(CallRecord::line), 3);
  EXPECT_EQ(calls[0].get(CallRecord::callerName), "Ann Lee");
  EXPECT_EQ(calls[0].get(CallRecord::speed), 38400);
  // The count is the one at that logon: it stays 1 here while the user's own count goes on to 2.
  EXPECT_EQ(calls[0].get(CallRecord::callCount), 1);  // a first call
  // The time depends on when the test runs, so only its length is checked, as in "10:05".
  EXPECT_EQ(calls[0].get(CallRecord::logOn).size(), 5u);
  EXPECT_EQ(calls[0].get(CallRecord::logOff).size(), 5u);
  EXPECT_EQ(calls[1].get(CallRecord::callCount), 2);
  EXPECT_EQ(calls[1].get(CallRecord::logOff), "");
  const std::vector<UserRecord> users = Users();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].get(UserRecord::calls), 2);
  EXPECT_EQ(users[0].get(UserRecord::security), 30);
}

TEST_F(Record, TheLogIsKeptToItsCallsOrDays) {
  for (int i = 0; i < 5; ++i) {
    Drop(1, "Caller " + std::to_string(i));
    ASSERT_EQ(Run(1, "logon --keep-calls 3"), 0) << errors_;
  }
  std::vector<CallRecord> calls = Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].get(CallRecord::callerName), "Caller 2");
  // The limit applies to the call log alone; all five callers keep their user records.
  EXPECT_EQ(Users().size(), 5u);

  // Two of the three calls are from long ago: a log of today's calls only drops them.
  std::ofstream(root_ / "data" / "LASTCALL.DTS") << "1\n2\n";
  Drop(1, "Caller 5");
  ASSERT_EQ(Run(1, "logon --keep-days 1"), 0) << errors_;
  calls = Calls();
  // Callers 2 and 3 had the two old dates. Caller 4, left without a line in LASTCALL.DTS, stays,
  // and Caller 5 is added.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].get(CallRecord::callerName), "Caller 4");
  EXPECT_EQ(calls[1].get(CallRecord::callerName), "Caller 5");
}

TEST_F(Record, NodesThatLogOnAtOnceAreAllRecorded) {
  constexpr int kNodes = 12;
  std::string command;
  for (int node = 1; node <= kNodes; ++node) {
    // Nodes 2, 4 to 12 share one caller, so six runs update the same user record while the odd
    // nodes each add a new one.
    Drop(node, node % 2 == 0 ? "Even Caller" : "Caller " + std::to_string(node));
    command += "(cd '" + NodeDir(node).string() + "' && env -u DOOR_DROP -u DOOR_SETTINGS '" +
               (root_ / "tolven-record").string() + "' logon) & ";
  }
  // Without the wait the shell could return while runs are still writing. It gives 0 whatever the
  // runs returned, so the records checked below tell whether each one was kept.
  command += "wait";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<CallRecord> calls = Calls();
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(kNodes));
  std::vector<int> nodes;
  for (const CallRecord& call : calls) nodes.push_back(call.get(CallRecord::line));
  // The order of the calls depends on which run got there first, so the nodes are sorted before
  // they are compared with 1 to 12.
  std::sort(nodes.begin(), nodes.end());
  for (int node = 1; node <= kNodes; ++node) EXPECT_EQ(nodes[static_cast<std::size_t>(node - 1)], node);
  const std::vector<UserRecord> users = Users();
  // One shared caller and six odd ones make seven; a duplicate "Even Caller" would make more.
  ASSERT_EQ(users.size(), 1u + kNodes / 2);
  for (const UserRecord& user : users) {
    EXPECT_EQ(user.get(UserRecord::calls), user.get(UserRecord::name) == "Even Caller" ? kNodes / 2 : 1);
  }
}

TEST_F(Record, BadInputIsToldAndChangesNothing) {
  std::ofstream(NodeDir(1) / "DOOR32.SYS") << "2\n-1\n";
  EXPECT_EQ(Run(1, "logon"), 1);
  EXPECT_NE(errors_.find("DOOR32.SYS: too short for DOOR32.SYS"), std::string::npos) << errors_;
  // Node 2 never had a Drop, so Run creates its directory empty.
  EXPECT_EQ(Run(2, "logon"), 1);
  EXPECT_NE(errors_.find("no drop file in the start directory"), std::string::npos) << errors_;
  EXPECT_FALSE(fs::exists(root_ / "data" / "LASTCALL.BBS"));
  // Bad arguments give 2, bad input 1. Node 1 still holds the short drop file, so a 2 here shows
  // that the arguments are refused ahead of it.
  EXPECT_EQ(Run(1, ""), 2);
  EXPECT_EQ(Run(1, "logon --keep-calls many"), 2);
  EXPECT_EQ(Run(1, "logon logoff"), 2);
}

}  // namespace
}  // namespace tolven
