/*
 * Exercises the step from a command line with star codes to a program that really runs and hands
 * the call back. One fixture fills the global Drop and Door state with known caller data and
 * compares the text and flags from ExpandStarCodes. The other builds a remote call over a fake
 * port and lets RunProgram start real shell scripts, whose output files show which arguments
 * arrived and in which directory. What RunProgram leaves in memory, on the screen, in the log and
 * in USERON.BBS is checked afterwards.
 */
#include "runtime/doorrun/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos/dos.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/input/watch.h"
#include "tests/runtime/input/door_run.h"
#include "tests/support/screen_text.h"

namespace tolven::doorrun {
namespace {

using test_support::BbsFixture;
using test_support::Call;
using test_support::DoorRun;

class StarCodesTest : public ::testing::Test {
 protected:
  // The member door_ is built before this body runs, so its reset comes first and the values set
  // here survive it. Node 2 and port 3 differ, so a mix-up of *N and *P would show.
  StarCodesTest() {
    auto& e = state::Drop.exitInfo;
    e.User().set(state::UserRecord::name, "JOHN SMITH");
    e.set(state::ExitInfo::baud, std::uint16_t{2400});
    e.set(state::ExitInfo::timeLeft, std::uint16_t{45});
    e.set(state::ExitInfo::userRecordNo, std::int16_t{-1});
    state::Door.NodeNumber = 2;
    state::Drop.ComPort = 3;
    state::Drop.AnsiMode = true;
    setenv("COMSPEC", "D:\\COMMAND.COM", 1);
  }
  // COMSPEC belongs to the process and not to the runtime state, so it must be removed by hand or
  // later tests would see it.
  ~StarCodesTest() override { unsetenv("COMSPEC"); }
  DoorRun door_{Call::Local, nullptr, ResetRuntimeState};
};

// Codes work in either case, and an unknown one such as *X stays as typed. In "**F" the first star
// starts no code and is kept, then *F gives JOHN, hence "*JOHN". A star at the end of the line has
// no letter after it and stays too.
TEST_F(StarCodesTest, CodesAreReplacedByTheCallersData) {
  struct Case {
    std::string line, expanded;
  };
  // clang-format off
  const Case cases[] = {
      {"*C", "D:\\COMMAND.COM"},
      {"PROG.EXE *F *L *N *B *T", "PROG.EXE JOHN SMITH 2 2400 45"},
      {"PROG *g *G", "PROG 1 1"},
      {"PROG *p *R", "PROG 3 -1"},
      {"PROG *M*A*D*!*0*1.", "PROG ."},
      {"PROG *X **F", "PROG *X *JOHN"},
      {"PROG *", "PROG *"},
      {"*", "*"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ExpandStarCodes(c.line).commandLine, c.expanded) << c.line;
}

TEST_F(StarCodesTest, NameWithoutSpaceIsFirstAndLastName) {
  state::Drop.exitInfo.User().set(state::UserRecord::name, "SYSOP");
  EXPECT_EQ(ExpandStarCodes("*F/*L").commandLine, "SYSOP/SYSOP");
}

// *F yields "A*T" and *L yields "B*F"; a second pass would turn the inserted *T into the time
// left. The limit of 40 applies to each inserted text and not to the line: 50 letters shrink to 40
// and the "!" after the code still follows.
TEST_F(StarCodesTest, InsertedTextIsNotExpandedAgainAndIsCutAt40) {
  state::Drop.exitInfo.User().set(state::UserRecord::name, "A*T B*F");
  EXPECT_EQ(ExpandStarCodes("*F *L").commandLine, "A*T B*F");
  setenv("COMSPEC", std::string(50, 'c').c_str(), 1);
  EXPECT_EQ(ExpandStarCodes("*C!").commandLine, std::string(40, 'c') + "!");
  state::Drop.AnsiMode = false;
  EXPECT_EQ(ExpandStarCodes("*G").commandLine, "0");
}

// *H and *# insert nothing and report through one flag each. Only the code itself goes, so the
// blank before *H remains in "PROG ".
TEST_F(StarCodesTest, CodesWithEffectsAreRemoved) {
  const StarCodeExpansion hold = ExpandStarCodes("PROG *H");
  EXPECT_EQ(hold.commandLine, "PROG ");
  EXPECT_TRUE(hold.keepPort);
  EXPECT_FALSE(hold.clearWantsChat);
  const StarCodeExpansion chat = ExpandStarCodes("*#PROG");
  EXPECT_EQ(chat.commandLine, "PROG");
  EXPECT_TRUE(chat.clearWantsChat);
  EXPECT_FALSE(chat.keepPort);
}

// A remote call in a node directory with a program that records how it was run.
class RunProgramTest : public ::testing::Test {
 protected:
  RunProgramTest() {
    door_.bbs.WriteExitInfo([](state::ExitInfo& e) {
      e.set(state::ExitInfo::baud, std::uint16_t{2400});
      e.set(state::ExitInfo::statusPage, std::uint8_t{2});
    });
    // Memory starts out equal to the file on disk, so a later difference can only come from the
    // run under test.
    state::Drop.exitInfo = door_.bbs.ReadRecords<state::ExitInfo>("EXITINFO.BBS").front();
    state::Drop.ExitInfoPath = std::string_view(door_.bbs.DosPath("EXITINFO.BBS"));
    state::Drop.ExitInfoRead = true;
    state::Door.BbsState = state::BbsKind::RA;
    door_.bbs.WriteUserOn(
        {{.line = 1, .name = "someone else"},
         {.line = 2, .name = std::string(BbsFixture::kCallerName), .status = 255, .statusText = "In door"}});
    bbsfiles::FindNode();
    const std::string node = door_.bbs.MakeDir("NODE");
    state::Door.StartDirPlain = std::string_view(door_.bbs.DosPath("NODE"));
    // Each argument is written in brackets, which makes the splitting visible; without arguments
    // args.txt is empty. A test that provides NEW.BBS has it copied over the drop file, as if the
    // program had changed it. The final exit 0 is needed because the test for NEW.BBS fails when
    // there is none.
    door_.bbs.WriteText("PROG.SH",
                        "#!/bin/sh\n"
                        "for a in \"$@\"; do printf '[%s]' \"$a\"; done > args.txt\n"
                        "printf '%s' \"$DOOR_COM1\" > link.txt\n"
                        "[ -f ../NEW.BBS ] && cp ../NEW.BBS ../EXITINFO.BBS\n"
                        "exit 0\n");
    std::filesystem::permissions(door_.bbs.Path("PROG.SH"), std::filesystem::perms::owner_all);
    returnDir_ = platform::dos::CurrentDir();
  }
  std::string Program() const { return door_.bbs.DosPath("PROG.SH"); }
  std::string NodeFile(std::string_view name) const { return door_.bbs.ReadFile("NODE/" + std::string(name)); }

  DoorRun door_{Call::Remote, nullptr, ResetRuntimeState};
  std::string returnDir_;
};

// Splitting happens after expansion: *L inserts text with a blank in it and so becomes two
// arguments. The extra blanks before the program and between the codes produce no empty arguments.
// A shell would have run touch and left a PWNED file in one of the two directories checked.
TEST_F(RunProgramTest, ArgumentsAreSplitAtBlanksAndNeverReachAShell) {
  state::Drop.exitInfo.User().set(state::UserRecord::name, "Jo;touch PWNED 'x\"$(id)");
  RunProgram("   " + Program() + " *F  *L");
  EXPECT_EQ(NodeFile("args.txt"), "[Jo;touch][PWNED]['x\"$(id)]");
  EXPECT_FALSE(door_.bbs.Exists("NODE/PWNED"));
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
  EXPECT_EQ(platform::dos::CurrentDir(), returnDir_);
}

TEST_F(RunProgramTest, HandsTheCallOverAndTakesItBack) {
  // This is the drop file the program leaves behind. Its 5 minutes differ from the 33 in memory,
  // so the argument shows the value before the run and the later check the value after it. It also
  // asks for a chat, so *# must take effect after the file has been read back.
  door_.bbs.WriteExitInfo(
      [](state::ExitInfo& e) {
        e.set(state::ExitInfo::baud, std::uint16_t{2400});
        e.set(state::ExitInfo::timeLeft, std::uint16_t{5});
        e.set(state::ExitInfo::statusPage, std::uint8_t{2});
        e.set(state::ExitInfo::wantsChat, true);
      },
      "NEW.BBS");
  state::Drop.exitInfo.set(state::ExitInfo::timeLeft, std::uint16_t{33});
  input::Keys.IdleTicks = 500;
  input::Keys.IdleTicksAtLastCall = 400;
  // Forgets the calls made when the fixture opened the port, so the counts below belong to
  // RunProgram alone.
  door_.port.ClearCalls();

  RunProgram(Program() + " *T*#");

  // The program saw the time left of the moment, the link was released and opened again.
  EXPECT_EQ(NodeFile("args.txt"), "[33]");
  using PortCall = test_support::FakePort::Call;
  EXPECT_EQ(door_.port.Count(PortCall::Deinitialize), 1);
  EXPECT_EQ(door_.port.Count(PortCall::Initialize), 1);
  // The drop file the program left is the one in memory now.
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::timeLeft), 5);
  EXPECT_FALSE(state::Drop.exitInfo.get(state::ExitInfo::wantsChat));
  EXPECT_EQ(input::Keys.IdleTicks, 0);
  EXPECT_EQ(input::Keys.IdleTicksAtLastCall, 0);
  EXPECT_FALSE(input::Watch.TimeFrozen);
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::statusPage), 2);
  EXPECT_EQ(test_support::RowText(24).substr(0, 8), "Voice#: ");
  // The caller's record must read as it did before the run, and the other node's record must be
  // untouched.
  const auto nodes = door_.bbs.ReadRecords<state::UserOnRecord>("USERON.BBS");
  EXPECT_EQ(nodes[0].get(state::UserOnRecord::onName), "someone else");
  EXPECT_EQ(nodes[1].get(state::UserOnRecord::onName), BbsFixture::kCallerName);
  EXPECT_EQ(nodes[1].get(state::UserOnRecord::onStatus), 255);
  EXPECT_EQ(nodes[1].get(state::UserOnRecord::onStatusText), "In door");
}

// With *H removed only a blank is left after the program, which gives no argument, so args.txt is
// empty.
TEST_F(RunProgramTest, StarHKeepsThePortOpen) {
  door_.port.ClearCalls();
  RunProgram(Program() + " *H");
  using PortCall = test_support::FakePort::Call;
  EXPECT_EQ(door_.port.Count(PortCall::Deinitialize), 0);
  EXPECT_EQ(door_.port.Count(PortCall::Initialize), 0);
  EXPECT_EQ(NodeFile("args.txt"), "");
}

// A program that cannot start says so and is logged; one that ran gives its exit code.
TEST_F(RunProgramTest, MissingProgramReturnsAtOnceAndIsLogged) {
  const ProgramResult result = RunProgram("NOSUCH.EXE *F");
  EXPECT_FALSE(result.started);
  EXPECT_EQ(platform::dos::CurrentDir(), returnDir_);
  EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::statusPage), 2);
  EXPECT_NE(door_.Log().find("Could not run NOSUCH.EXE (DOS error 2)\r\n"), std::string::npos) << door_.Log();
}

TEST_F(RunProgramTest, TheProgramsExitCodeIsTheResult) {
  struct Case {
    const char* ending;
    int exitCode;
  };
  // The last script kills itself with signal 15, which is reported the way a shell does it: 128 +
  // 15 = 143.
  for (const Case c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -TERM $$", 128 + 15}}) {
    SCOPED_TRACE(c.ending);
    door_.bbs.WriteText("ENDS.SH", std::string("#!/bin/sh\n") + c.ending + "\n");
    std::filesystem::permissions(door_.bbs.Path("ENDS.SH"), std::filesystem::perms::owner_all);
    const ProgramResult result = RunProgram(door_.bbs.DosPath("ENDS.SH"));
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
  // A non-zero exit code is a result and not a failed start, so nothing may be logged for it.
  EXPECT_EQ(door_.Log().find("Could not run"), std::string::npos) << door_.Log();
}

}  // namespace
}  // namespace tolven::doorrun
