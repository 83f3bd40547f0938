/*
 * Checks how ReadBoardCaller carries a board's drop file into the runtime's global state. A test
 * writes files into a temporary directory, calls ReadBoardCaller and then looks at state::Drop and
 * state::Door. The file is found in the start directory or through DOOR_DROP, and an EXITINFO.BBS
 * beside it takes over as the source of the caller. WriteExitInfo and ReadExitInfo show which of
 * the two cases holds: a caller from a board file is neither written out nor read back.
 */
#include "runtime/doorrun/board_start.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/run_main.h"
#include "platform/dos/dos.h"
#include "platform/ports/port_select.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/platform/dos/dos_test_dir.h"
#include "tests/support/board_drop_files.h"

namespace tolven::doorrun {
namespace {

using test_support::BoardCallerFields;
using test_support::DosTestDir;
using test_support::ScopedEnv;

class BoardStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because it would wipe the directories and board kind set below.
    ResetRuntimeState();
    // A variable inherited from the shell that runs the tests could redirect the drop file, the
    // node or the link, so they are removed first.
    for (const char* variable : {"DOOR_DROP", "DOOR_NODE", "SBBSNNUM", "DOOR_COM1", "DOOR_SETTINGS", "RA"})
      ::unsetenv(variable);
    state::Door.StartDir = util::Text(dir_.Dos() + "\\");
    state::Door.ProgramDir = state::Door.StartDir;
    state::Door.BbsState = state::BbsKind::Board;
    bbsfiles::SetConfigDefaults();
    state::Drop.ExitInfoPath = util::Text(dir_.Dos("EXITINFO.BBS"));
  }
  void TearDown() override { ResetRuntimeState(); }

  DosTestDir dir_;
};

TEST_F(BoardStartTest, TheCallerLandsInTheDropFileRecordAndNothingIsWrittenBack) {
  BoardCallerFields caller;
  caller.emulation = 2;
  caller.node = 4;
  test_support::WriteLines(dir_.Linux("door32.sys"), test_support::Door32Lines(caller));
  ASSERT_TRUE(BoardDropPresent());
  ReadBoardCaller();
  // User() gives a view into the record, not a copy, so the last check of the name reads what the
  // record holds after ReadExitInfo.
  const auto user = state::Drop.exitInfo.User();
  EXPECT_EQ(user.get(state::UserRecord::name), "Jane Doe");
  EXPECT_EQ(user.get(state::UserRecord::handle), "jdoe");
  EXPECT_EQ(user.get(state::UserRecord::security), 30);
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::timeLeft), 42);
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::baud), 38400);
  EXPECT_EQ(state::Door.NodeNumber, 4);
  EXPECT_TRUE(state::Drop.AvatarMode);
  EXPECT_TRUE(state::Drop.CallerFromBoardFile);
  // Around an external program and at the end: nothing is written, nothing read back.
  WriteExitInfo();
  ReadExitInfo();
  EXPECT_FALSE(dir_.Exists("EXITINFO.BBS"));
  EXPECT_EQ(user.get(state::UserRecord::name), "Jane Doe");
  EXPECT_EQ(platform::port::CheckLink(0).link, "DOOR_COM1 (unset: the handle of the board's DOOR32.SYS, else stdio)");
}

TEST_F(BoardStartTest, ALocalCallIsRemoteOnALinkTheSysopSet) {
  BoardCallerFields caller;
  // Port 0 makes the call local, which shows in the record as a baud rate of 0.
  caller.port = 0;
  test_support::WriteLines(dir_.Linux("DOOR.SYS"), test_support::DoorSysLines(caller));
  ReadBoardCaller();
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::baud), 0);

  // The second start needs fresh state, while DOOR.SYS stays in the directory. SetUp removes
  // DOOR_COM1, so the variable can only be set after it.
  ResetRuntimeState();
  SetUp();
  const ScopedEnv link("DOOR_COM1", "stdio");
  ReadBoardCaller();
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::baud), kDefaultSpeed);
}

TEST_F(BoardStartTest, TheNodeFromTheFileElseTheEnvironmentElseTheDorInfoName) {
  test_support::WriteLines(dir_.Linux("DORINFO3.DEF"), test_support::DorInfoLines({}));
  ReadBoardCaller();
  EXPECT_EQ(state::Door.NodeNumber, 3);  // the only DORINFOn.DEF there
  {
    // The node is already 3 from the first read, so 7 proves that the environment replaces it. The
    // variable is gone at the end of the block, before the next file is read.
    const ScopedEnv node("SBBSNNUM", "7");
    ReadBoardCaller();
    EXPECT_EQ(state::Door.NodeNumber, 7);
  }
  // DOOR_DROP names a file whose name says nothing: its lines tell the format.
  test_support::WriteLines(dir_.Linux("caller.inf"), test_support::DoorSysLines({.node = 9}), "\n");
  // DORINFO3.DEF is still in the start directory; the file named by DOOR_DROP must be taken
  // instead.
  const ScopedEnv drop("DOOR_DROP", dir_.Dos("caller.inf"));
  ReadBoardCaller();
  EXPECT_EQ(state::Door.NodeNumber, 9);
  EXPECT_EQ(state::Drop.BoardDropFile, platform::dos::ExpandPath(dir_.Dos("caller.inf")));
}

TEST_F(BoardStartTest, AnExitInfoBesideTheDropFileIsTheCallerAndGoesBack) {
  test_support::WriteLines(dir_.Linux("door32.sys"), test_support::Door32Lines({}));
  state::ExitInfo record;
  record.User().set(state::UserRecord::name, std::string_view("Exit Info"));
  record.set(state::ExitInfo::timeLeft, std::uint16_t{5});
  dir_.Put("EXITINFO.BBS", std::string(reinterpret_cast<const char*>(record.data()), state::ExitInfo::kSize));
  EXPECT_FALSE(BoardDropPresent());  // an RA board's start directory
  // Naming the file makes it count even beside an EXITINFO.BBS. The Linux path here and the DOS
  // path in the test above are both accepted.
  const ScopedEnv drop("DOOR_DROP", dir_.Linux("door32.sys"));
  EXPECT_TRUE(BoardDropPresent());
  ReadBoardCaller();
  EXPECT_FALSE(state::Drop.CallerFromBoardFile);
  EXPECT_EQ(state::Drop.exitInfo.User().get(state::UserRecord::name), "Exit Info");
  WriteExitInfo();
  // Only the first byte of writtenAt is looked at; it must no longer be zero once the record has
  // gone back to disk.
  EXPECT_NE(dir_.Get("EXITINFO.BBS").substr(state::ExitInfo::writtenAt.at, 1), std::string(1, '\0'));
}

TEST_F(BoardStartTest, ABadDropFileEndsTheStartWithCodeOne) {
  // Two lines are too few for CHAIN.TXT. ReadBoardCaller then ends the program instead of
  // returning, and RunMain hands back the exit code.
  test_support::WriteLines(dir_.Linux("CHAIN.TXT"), {"1", "x"});
  EXPECT_EQ(platform::RunMain([] { ReadBoardCaller(); }), kStartFailureExitCode);
}

}  // namespace
}  // namespace tolven::doorrun
