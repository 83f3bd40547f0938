/*
 * Runs the door's start from InitRuntime through StartDoor inside platform::RunMain, so that the
 * exit code and the work done at the end are tested along with it. Two scratch directories stand
 * for the board's system directory and the node directory, and the node directory is made current
 * because the start directory is taken from there. A test writes the installation, calls RunDoor,
 * and checks the started state inside the body, which runs only if StartDoor returns. Files such
 * as the returned drop file are checked after RunDoor.
 */
#include "runtime/doorrun/startup.h"
#include "platform/console/multitasker.h"
#include "platform/console/run_main.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/screen_text.h"
#include "util/text.h"

namespace tolven::doorrun {
namespace {

using state::BbsConfig;
using state::Config;
using test_support::BbsFixture;
using test_support::FakePort;
using test_support::LanguageText;
using test_support::RowTrimmed;

// A BBS with its system directory (named by "RA") and the node directory the door starts in.
class StartupTest : public ::testing::Test {
 public:
  // Tests that loop over cases call this again for each one. It renews the runtime state, the
  // environment and the current directory, but files in both scratch directories stay, so a case
  // has to overwrite or remove what the one before it left.
  void SetUp() override {
    ResetRuntimeState();
    platform::SetClock(&clock);
    ::setenv("RA", bbs.Dos().c_str(), 1);
    ::setenv("DOOR_CONSOLE", "none", 1);
    ::setenv("DOOR_CONSOLE_DIR", "off", 1);
    ASSERT_EQ(::chdir(node.Dir().c_str()), 0);
  }
  void TearDown() override {
    ::unsetenv("RA");
    ::unsetenv("DOOR_COM1");
    // The next test reads its own `back` from the current directory, so the process must not stay
    // in this test's scratch directory.
    std::filesystem::current_path(back);
    ResetRuntimeState();
  }

  // A complete multi-line installation; the node's drop files describe the call.
  void WriteBbs(const std::function<void(state::ExitInfo&)>& call = {}, int comPort = 2) {
    bbs.WriteConfig([](BbsConfig& c) { c.set(BbsConfig::multiLine, true); });
    bbs.WriteModem();
    bbs.WriteRal("ENGLISH.RAL", std::map<std::uint16_t, LanguageText>{{72, {0, "Leaving"}}, {73, {0, "Back"}}});
    bbs.WriteLanguage({{.name = "English", .ralFile = bbs.DosPath("ENGLISH.RAL")}});
    bbs.WriteUserOn({{.line = 1, .name = "Ann Lee"}, {.line = 2, .name = std::string(BbsFixture::kCallerName)}});
    node.WriteExitInfo(call);
    node.WriteDorInfo(comPort);
  }
  // The program: the runtime initialisation, StartDoor, then `body`.
  int RunDoor(const std::function<void()>& body = {}) {
    // A failure in InitRuntime or StartDoor ends the program within RunMain, so the exit code is
    // returned here and `body` is skipped.
    return platform::RunMain([&] {
      InitRuntime();
      StartDoor();
      if (body) body();
    });
  }

  platform::FakeClock clock;
  BbsFixture bbs;
  BbsFixture node;
  // Initialised when the fixture is constructed, before SetUp changes the directory.
  const std::string back = std::filesystem::current_path().string();
};

// StartDirPlain is StartDir without its trailing backslash. Node 1 and port 0 are the values in
// force before StartDoor has read any drop file.
TEST_F(StartupTest, InitRuntimeRecordsTheDirectories) {
  InitRuntime();
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(state::Door.ProgramDir, platform::dos::ToDosPath(exe.parent_path().string()) + "\\");
  EXPECT_EQ(state::Door.StartDirPlain, node.Dos().substr(0, node.Dos().size() - 1));
  EXPECT_EQ(state::Door.StartDir, node.Dos());
  EXPECT_EQ(state::Door.NodeNumber, 1);
  EXPECT_EQ(state::Drop.ComPort, 0);
  EXPECT_TRUE(input::HotKeys.HotKeysEnabled);
}

// `rows` lists the screen from row 1 down. A directory named Config.RA is found but cannot be
// opened as a file, which gives two messages: the failed open, then the missing BBS.
TEST_F(StartupTest, FailuresEndWithTheirMessageAndExitCodeOne) {
  struct Case {
    const char* what;
    std::function<void(StartupTest&)> arrange;
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {"no BBS", [](StartupTest&) {}, {" \xFE No BBS system detected, halting !"}},
      {"unreadable CONFIG.RA",
       [](StartupTest& t) { t.bbs.MakeDir("Config.RA"); },
       {"\xFE Error opening CONFIG.RA!", " \xFE No BBS system detected, halting !"}},
      {"old version",
       [](StartupTest& t) { t.bbs.WriteConfig([](BbsConfig& c) { c.set(BbsConfig::version, std::uint16_t{0x1FF}); }); },
       {" \xFE Incompatible Remote Access version"}},
      {"no drop file",
       [](StartupTest& t) {
         // The installation is complete except for the drop file, so no earlier check can end the
         // start.
         t.WriteBbs();
         std::filesystem::remove(t.node.Path("EXITINFO.BBS"));
       },
       {"\xFE Error opening EXITINFO.BBS! (READ)"}},
      {"no FOSSIL driver",
       [](StartupTest& t) {
         // A baud rate of 2400 makes the call remote, so the port is needed. WriteBbs names COM2
         // by default, which is why DOOR_COM2 is the variable to set, here to a descriptor that is
         // not open.
         t.WriteBbs([](state::ExitInfo& e) { e.set(state::ExitInfo::baud, std::uint16_t{2400}); });
         ::setenv("DOOR_COM2", "fd:987", 1);
       },
       {"Unable to initialize fossil driver!!"}},
      {"COM0 in DORINFO1.DEF",
       [](StartupTest& t) { t.WriteBbs([](state::ExitInfo& e) { e.set(state::ExitInfo::baud, std::uint16_t{2400}); }, 0); },
       {"Unable to initialize fossil driver!!"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    c.arrange(*this);
    bool bodyRan = false;
    EXPECT_EQ(RunDoor([&] { bodyRan = true; }), 1) << c.what;
    EXPECT_FALSE(bodyRan) << c.what;
    // The end ran as any end does: a drop file that was read went back to the board.
    EXPECT_EQ(state::Drop.ExitInfoWritten, state::Drop.ExitInfoRead) << c.what;
    // Only the port failures come after the drop file has been read; the other cases stop before
    // that point.
    EXPECT_EQ(state::Drop.ExitInfoRead, c.rows[0].starts_with("Unable")) << c.what;
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(RowTrimmed(static_cast<int>(i) + 1), c.rows[i]) << c.what;
    ::unsetenv("DOOR_COM2");
    // Left in place, the directory would still be there when the next case writes its
    // configuration.
    std::filesystem::remove_all(bbs.Path("Config.RA"));
  }
}

// The two attribute bits are behind the AnsiMode and AvatarMode checks. The port number 2 is still
// taken from the drop file, yet a local call selects no port.
TEST_F(StartupTest, LocalCallOnAMultiLineSystem) {
  WriteBbs([](state::ExitInfo& e) {
    e.User().set(state::UserRecord::attribute1, std::uint8_t{0x08});
    e.User().set(state::UserRecord::attribute2, std::uint8_t{0x02});
  });
  EXPECT_EQ(RunDoor([&] {
              EXPECT_TRUE(state::Door.DoorStarted);
              EXPECT_EQ(state::Door.BbsState, state::BbsKind::RA);
              EXPECT_TRUE(state::Door.LocalMode);
              EXPECT_EQ(state::Door.NodeNumber, 2);
              EXPECT_EQ(state::Drop.ExitInfoPath, node.DosPath("EXITINFO.BBS"));
              EXPECT_EQ(state::Drop.ComPort, 2);
              EXPECT_EQ(serial::Serial.PortNumber, serial::kNoPort);
              EXPECT_EQ(state::Door.ShellLeaveText, "\r\nLeaving\r\n");
              EXPECT_EQ(state::Door.ShellBackText, "\r\nBack\r\n");
              EXPECT_TRUE(state::Drop.AnsiMode);
              EXPECT_TRUE(state::Drop.AvatarMode);
              EXPECT_TRUE(output::Device.Installed);
              EXPECT_TRUE(input::HotKeys.TimeWarningHook);
              EXPECT_TRUE(input::HotKeys.InactivityHook);
              EXPECT_EQ(bbs.ReadFile("UserDoes.2"), "Using a door created with BOLK v3.00\r\n");
              EXPECT_EQ(RowTrimmed(1), "");
              EXPECT_NE(RowTrimmed(24), "");  // status page 1 is shown
            }),
            0);
  // The file carries the node number in its name and exists only while the door runs: the body
  // reads it, and the end removes it.
  EXPECT_FALSE(bbs.Exists("UserDoes.2"));
  const auto written = node.ReadRecords<state::ExitInfo>("EXITINFO.BBS");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].get(state::ExitInfo::writtenAt), "10:00");
  EXPECT_EQ(std::filesystem::current_path().string() + "/", node.Dir());
}

// Opened ports count from zero, so COM2 is port 1. COM0 gives 0 - 1, which wraps to 0xFFFF in 16
// bits and is still passed to the driver; this fake accepts it. A baud rate of 0 or an empty
// caller name opens nothing.
TEST_F(StartupTest, PortIsOpenedOnlyForARemoteCallWithACaller) {
  struct Case {
    std::uint16_t baud;
    const char* name;
    int comPort;
    std::vector<std::uint16_t> openedPorts;
  };
  // clang-format off
  const Case cases[] = {
      {0, "John Smith", 2, {}},
      {0, "John Smith", 0, {}},
      {2400, "", 2, {}},
      {2400, "John Smith", 2, {1}},
      {2400, "John Smith", 0, {0xFFFF}},  // ComPort - 1 in 16 bits
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    WriteBbs(
        [&](state::ExitInfo& e) {
          e.set(state::ExitInfo::baud, c.baud);
          e.User().set(state::UserRecord::name, c.name);
        },
        c.comPort);
    FakePort port;
    test_support::InstallFakePort(port);
    EXPECT_EQ(RunDoor(), 0);
    EXPECT_EQ(port.openedPorts, c.openedPorts) << c.baud << " '" << c.name << "' COM" << c.comPort;
  }
}

// A board's DOOR32.SYS with comm type 0 makes a call local whatever DORINFO1.DEF says: no
// link, and no carrier to lose.
TEST_F(StartupTest, Door32CommType0IsALocalCall) {
  // With this baud rate and COM2 the call would be remote, so only the 0 in the first line of
  // door32.sys can make it local.
  WriteBbs([](state::ExitInfo& e) { e.set(state::ExitInfo::baud, std::uint16_t{2400}); });
  std::ofstream(node.Path("door32.sys")) << "0\r\n0\r\n0\r\nBoard\r\n1\r\nAnn Lee\r\nAnnie\r\n50\r\n60\r\n1\r\n2\r\n";
  ::setenv("DOOR_COM2", "door32", 1);
  EXPECT_EQ(RunDoor([] {
              EXPECT_TRUE(state::Door.LocalMode);
              EXPECT_EQ(serial::Serial.PortNumber, serial::kNoPort);
              input::DoorRunWatch();  // would end the call if it looked for a carrier
              EXPECT_TRUE(state::Door.DoorStarted);
            }),
            0);
  ::unsetenv("DOOR_COM2");
}

TEST_F(StartupTest, DirectScreenWritesStayOffUnderAMultitasker) {
  for (const bool multitasker : {false, true}) {
    SetUp();
    WriteBbs();
    // Replaces the configuration WriteBbs has just written, so multiLine has to be set again.
    // Direct writes then depend on the multitasker, while the snow check is taken over in both
    // rounds.
    bbs.WriteConfig([](BbsConfig& c) {
      c.set(BbsConfig::multiLine, true);
      c.set(BbsConfig::directWrite, true);
      c.set(BbsConfig::snowCheck, true);
    });
    platform::Utilities.MultitaskerPresent = multitasker;
    EXPECT_EQ(RunDoor([&] {
                EXPECT_EQ(platform::Screen.directVideo, !multitasker);
                EXPECT_TRUE(platform::Screen.checkSnow);
              }),
              0);
  }
}

TEST_F(StartupTest, ConfigurationInTheStartDirectoryDetectsTheBbs) {
  ::unsetenv("RA");
  WriteBbs();
  // With RA unset, only this file's systemPath leads from the start directory to the board's
  // files.
  node.WriteConfig([&](BbsConfig& c) {
    c.set(BbsConfig::multiLine, true);
    c.set(BbsConfig::systemPath, bbs.Dos());
  });
  EXPECT_EQ(RunDoor([] { EXPECT_EQ(state::Door.BbsState, state::BbsKind::RA); }), 0);
}

}  // namespace
}  // namespace tolven::doorrun
