// The output device together with the door run: a command line of an inline code runs the
// program, a file code shows the file, and neither acts inside a node message.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console/console.h"
#include "runtime/doorrun/reset.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/runtime/output/output_door.h"
#include "tests/runtime/output/output_fixtures.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using state::Drop;
using test_support::OutputDoor;
using test_support::RowTrimmed;
using Kind = test_support::Emulation;

// Node messages: written by other callers, shown after a clear screen and deleted.
class NodeMessageTest : public test_support::NodeMessageFixture {
 protected:
  NodeMessageTest() : NodeMessageFixture(ResetRuntimeState) {}
};

TEST_F(NodeMessageTest, NeverRunsACommandLineOrOpensAFile) {
  AllowPrograms();
  door_.bbs.WriteText("SHOWN.ASC", "file text\r\n");
  const std::string commandLine = "\x18Z:\\usr\\bin\\touch " + door_.bbs.Path("RAN") + "|";
  const std::string fileCode = "\x0B!" + door_.bbs.DosPath("SHOWN.ASC") + "|";
  // The codes are gathered and dropped; the text around them shows.
  WriteMessage("before" + commandLine + "middle" + fileCode + "after\r\n");
  ClearScreen();
  const std::string sent = door_.Sent();
  EXPECT_NE(sent.find("beforemiddleafter\r\n"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("file text"), std::string::npos);
  EXPECT_FALSE(door_.bbs.Exists("RAN"));

  // The same codes in the door's own text do act.
  Write(fileCode);
  EXPECT_NE(door_.Sent().find("file text"), std::string::npos);
  Write(commandLine);
  EXPECT_TRUE(door_.bbs.Exists("RAN"));
}

class ControlCodeTest : public ::testing::Test {
 protected:
  OutputDoor door_{Kind::Ansi, {}, ResetRuntimeState};
};

TEST_F(ControlCodeTest, ACommandLineRunsWithTheLocalScreenSavedAndRestored) {
  door_.bbs.WriteExitInfo();
  Drop.ExitInfoPath = std::string_view(door_.bbs.DosPath("EXITINFO.BBS"));
  Drop.ExitInfoRead = true;
  const std::string dir = door_.bbs.Dos();
  state::Door.StartDirPlain = std::string_view(dir).substr(0, dir.size() - 1);
  state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, true);
  Write("`F14:Before");
  door_.Sent();

  Write("\x18Z:\\usr\\bin\\touch " + door_.bbs.Path("RAN") + "|after");
  EXPECT_TRUE(door_.bbs.Exists("RAN"));
  EXPECT_EQ(door_.Sent(), "after");  // the command line itself reaches nobody
  EXPECT_EQ(RowTrimmed(1), "Beforeafter");
  EXPECT_EQ(test_support::RowAttributes(1, 1, 11), "0E0E0E0E0E0E0E0E0E0E0E");
}

}  // namespace
}  // namespace tolven::output
