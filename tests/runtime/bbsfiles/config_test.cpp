/*
 * Checks how CONFIG.RA, MODEM.RA and the limits per security level end up in the global Config,
 * Drop and Door state, using two scratch directories: one for the BBS system and one for the node
 * where the door starts. A test writes the files it needs, runs the read and compares the globals;
 * a file in the node's directory wins over its namesake in the system directory. The globals
 * outlive a test, so SetUp rebuilds them, and tests that loop over cases call it again in every
 * round.
 */
#include "runtime/bbsfiles/config.h"
#include "platform/console/run_main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/floor_services.h"
#include "tests/support/screen_text.h"

namespace tolven::bbsfiles {
namespace {

using state::Door;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using test_support::BbsFixture;
using test_support::RowTrimmed;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetWithFakeServices();
    platform::SetClock(&clock_);
    ::unsetenv("RA");
    Door.ProgramDir = "D:\\DOORS\\";
    Door.StartDir = util::Text(node_.Dos());
    Door.BbsState = state::BbsKind::RA;
    SetConfigDefaults();
  }
  void TearDown() override {
    ::unsetenv("RA");
    test_support::ResetWithFakeServices();
  }
  // Reads the configuration as StartDoor does, inside a program run: what CONFIG.RA tells is
  // kept as the door run keeps it, and MODEM.RA is read for a board the door serves.
  int RunReadBbsConfig() {
    // RunMain turns a run-time error into its return value, so a failed read can be compared like
    // a normal end, which gives 0.
    return platform::RunMain([] {
      const ConfigRaRead read = ReadBbsConfig();
      // An empty path means that the read names no new place for the drop file, so the earlier one
      // stays.
      if (!read.exitInfoPath.empty()) Drop.ExitInfoPath = read.exitInfoPath;
      Door.BbsState = read.bbsState;
      if (Door.BbsState != state::BbsKind::None) ReadModemConfig();
    });
  }

  platform::FakeClock clock_;
  BbsFixture bbs_;   // the BBS system directory
  BbsFixture node_;  // the node's own directory, where the door starts
};

TEST_F(ConfigTest, DefaultsBeforeReading) {
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::logFileName), "D:\\DOORS\\BOLK.LOG");
  for (const std::uint16_t at : {1522, 1525, 1528}) EXPECT_EQ(state::Config.bbsConfig.bytes[at], 7) << at;
  for (const std::uint16_t at : {1527, 1543, 2586, 2953}) EXPECT_EQ(state::Config.bbsConfig.bytes[at], 15) << at;
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::version), 0);
}

TEST_F(ConfigTest, RaDirectoryWithoutBackslashFindsTheConfiguration) {
  bbs_.WriteConfig([](state::BbsConfig& c) { c.set(state::BbsConfig::systemName, "From RA"); });
  bbs_.WriteModem();
  std::string ra = bbs_.Dos();
  // Without the trailing backslash, plain joining would run the directory and CONFIG.RA together,
  // so the reader has to put the separator back. The node's directory holds no CONFIG.RA, which
  // leaves RA as the way to find one.
  ra.pop_back();
  ::setenv("RA", ra.c_str(), 1);

  EXPECT_EQ(RunReadBbsConfig(), 0);
  EXPECT_TRUE(state::Config.ConfigRead);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::systemName), "From RA");
  EXPECT_EQ(state::Config.BbsSystemDir, bbs_.Dos());
  EXPECT_EQ(Door.BbsState, state::BbsKind::RA);
}

TEST_F(ConfigTest, StartDirectoryWinsOverSystemDirectory) {
  ::setenv("RA", bbs_.Dos().c_str(), 1);
  bbs_.WriteConfig([](state::BbsConfig& c) { c.set(state::BbsConfig::systemName, "System"); });
  node_.WriteConfig([&](state::BbsConfig& c) {
    c.set(state::BbsConfig::systemName, "Node");
    // BbsSystemDir is taken from the system path of the record that was read, so the node's record
    // must name the system directory for the last check to hold.
    c.set(state::BbsConfig::systemPath, bbs_.Dos());
  });
  bbs_.WriteModem([](state::ModemConfig& m) { m.set(state::ModemConfig::errorFreeSuffix, "System"); });
  node_.WriteModem([](state::ModemConfig& m) { m.set(state::ModemConfig::errorFreeSuffix, "Node"); });

  EXPECT_EQ(RunReadBbsConfig(), 0);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::systemName), "Node");
  EXPECT_EQ(state::Config.modemConfig.get(state::ModemConfig::errorFreeSuffix), "Node");
  EXPECT_EQ(state::Config.BbsSystemDir, bbs_.Dos());
}

TEST_F(ConfigTest, VersionBelowTwoIsRefusedAndModemFileNotRead) {
  struct Case {
    std::uint16_t version;
    state::BbsKind state;
    bool modemRead;
  };
  // 0x1FF is the highest value below 0x200, so the cases sit on both sides of the limit. A refused
  // file still counts as read: ConfigRead is true in both rounds, while BbsState becomes None and
  // sendBreak, true in the file, stays false.
  for (const Case c : {Case{0x1FF, state::BbsKind::None, false}, Case{0x200, state::BbsKind::RA, true}}) {
    SetUp();
    node_.WriteConfig([&](state::BbsConfig& b) { b.set(state::BbsConfig::version, c.version); });
    node_.WriteModem([](state::ModemConfig& m) { m.set(state::ModemConfig::sendBreak, true); });
    EXPECT_EQ(RunReadBbsConfig(), 0);
    EXPECT_TRUE(state::Config.ConfigRead);
    EXPECT_EQ(Door.BbsState, c.state) << std::hex << c.version;
    EXPECT_EQ(state::Config.modemConfig.get(state::ModemConfig::sendBreak), c.modemRead) << std::hex << c.version;
  }
}

TEST_F(ConfigTest, MissingConfigurationIsReportedAndLeavesTheClearedRecord) {
  ::setenv("RA", bbs_.Dos().c_str(), 1);
  // Neither directory has a CONFIG.RA, yet the run ends with 0: a missing file is reported on the
  // screen and turns BbsState to None, whereas a read error ends the run with an error number.
  EXPECT_EQ(RunReadBbsConfig(), 0);
  EXPECT_EQ(RowTrimmed(1), "\xFE Error opening CONFIG.RA!");
  EXPECT_FALSE(state::Config.ConfigRead);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::version), 0);
  EXPECT_EQ(Door.BbsState, state::BbsKind::None);
  // The system path of the (cleared) record replaces the "RA" directory.
  EXPECT_EQ(state::Config.BbsSystemDir, "");
}

TEST_F(ConfigTest, MissingModemFileIsReportedAndTheDoorGoesOn) {
  node_.WriteConfig();
  EXPECT_EQ(RunReadBbsConfig(), 0);
  EXPECT_EQ(RowTrimmed(1), "\xFE Error opening MODEM.RA");
  EXPECT_EQ(Door.BbsState, state::BbsKind::RA);
  EXPECT_EQ(state::Config.modemConfig, state::ModemConfig{});
}

TEST_F(ConfigTest, ShortConfigurationKeepsTheDefaultsBeyondIt) {
  // The bytes 00 02 are version 0x200, low byte first, just enough to be accepted. The length
  // argument is needed because the literal begins with a zero byte, where a plain C string would
  // end.
  node_.WriteText("CONFIG.RA", std::string("\x00\x02", 2));
  node_.WriteModem();
  EXPECT_EQ(RunReadBbsConfig(), 0);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::version), 0x200);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::logFileName), "D:\\DOORS\\BOLK.LOG");
  EXPECT_EQ(state::Config.bbsConfig.bytes[1525], 7);
}

TEST_F(ConfigTest, ReadErrorInsideTheFileIsARunTimeError) {
  // Reading this process's memory from address 0 fails with an input/output error.
  std::filesystem::create_symlink("/proc/self/mem", node_.Path("CONFIG.RA"));
  EXPECT_EQ(RunReadBbsConfig(), platform::dos::ErrorNumber(platform::dos::Error::DiskReadError));
  EXPECT_FALSE(state::Config.ConfigRead);
}

TEST_F(ConfigTest, DropFilePathFollowsTheMultiLineSetting) {
  for (const bool multiLine : {false, true}) {
    SetUp();
    Drop.ExitInfoPath = util::Concat(node_.Dos(), "EXITINFO.BBS");
    node_.WriteConfig([&](state::BbsConfig& c) {
      c.set(state::BbsConfig::multiLine, multiLine);
      c.set(state::BbsConfig::systemPath, bbs_.Dos());
    });
    node_.WriteModem();
    EXPECT_EQ(RunReadBbsConfig(), 0);
    // Without the multi-line setting the drop file moves to the record's system path, here bbs_;
    // with it, the path set above in the node's directory stays.
    EXPECT_EQ(Drop.ExitInfoPath, (multiLine ? node_ : bbs_).DosPath("EXITINFO.BBS")) << multiLine;
  }
}

// Adds a caller and limits for levels 10, 50 and 100. The entries are stored out of order, so a
// search for level 60 must not stop at the first one that fits: 10 comes before 50 in the file,
// yet 50 is the right choice.
class SecurityLevelTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // Has to follow the base SetUp, which resets the globals.
    state::Config.BbsSystemDir = util::Text(bbs_.Dos());
    // Limits per level: minutes per day and a download limit per speed that names the level.
    bbs_.WriteLimits({
        {.level = 100, .dailyMinutes = 120, .downloadKB = Limits(100)},
        {.level = 10, .dailyMinutes = 30, .downloadKB = Limits(10)},
        {.level = 50, .dailyMinutes = 60, .downloadKB = Limits(50)},
    });
    Drop.exitInfo = BbsFixture::DefaultExitInfo();
  }
  // Level * 100 + the index of the speed in the file's order.
  static std::vector<std::uint16_t> Limits(int level) {
    // Limits(50) gives 5000 to 5011, so a limit shows both the entry and the speed that were
    // picked: 5002 is level 50, index 2.
    std::vector<std::uint16_t> kb;
    for (int i = 0; i < 12; ++i) kb.push_back(static_cast<std::uint16_t>(level * 100 + i));
    return kb;
  }
  void Caller(std::uint16_t baud, std::int16_t minutesToday) {
    Drop.exitInfo.set(ExitInfo::baud, baud);
    Drop.exitInfo.User().set(UserRecord::minutesToday, minutesToday);
  }
  std::uint16_t TimeLeft() const { return Drop.exitInfo.get(ExitInfo::timeLeft); }
  std::uint16_t DownloadLimit() const { return Drop.exitInfo.get(ExitInfo::downloadLimit); }
  std::uint16_t Security() const { return Drop.exitInfo.User().get(UserRecord::security); }
};

// Time left is the daily minutes less the minutes used today, but at least 1: 120 - 20 = 100, 30 -
// 30 gives 1, and 30 - (-5) = 35. The baud rate picks the download limit: 2400 takes index 2, 9600
// index 5, and a local call with baud 0 index 11.
TEST_F(SecurityLevelTest, ChoosesTheHighestEntryNotAboveTheNewLevel) {
  struct Case {
    std::uint16_t level, baud;
    std::int16_t minutesToday;
    std::uint16_t timeLeft, downloadLimit;
  };
  // clang-format off
  const Case cases[] = {
      {60, 2400, 0, 60, 5002},     // the entry for 50
      {100, 300, 20, 100, 10000},  // exactly 100
      {5, 2400, 0, 1, 0},          // no entry: 1 minute, no downloads
      {50, 0, 30, 30, 5011},       // local call, 30 of 60 minutes used
      {10, 19200, 30, 1, 1009},    // 30 of 30 used
      {10, 28800, 0, 30, 1010},    // any other speed
      {10, 9600, -5, 35, 1005},    // minutes today below zero add up
  };
  // clang-format on
  for (const Case& c : cases) {
    SetUp();
    Caller(c.baud, c.minutesToday);
    EXPECT_EQ(platform::RunMain([&] { ApplySecurityLevel(c.level); }), 0);
    EXPECT_EQ(TimeLeft(), c.timeLeft) << c.level << " " << c.baud;
    EXPECT_EQ(DownloadLimit(), c.downloadLimit) << c.level << " " << c.baud;
    EXPECT_EQ(Security(), c.level);
  }
}

TEST_F(SecurityLevelTest, LimitsInTheStartDirectoryWin) {
  node_.WriteLimits({{.level = 50, .dailyMinutes = 90, .downloadKB = Limits(7)}});
  Caller(2400, 0);
  // Level 60 picks the node's entry for 50: 90 minutes, and 7 * 100 + 2 = 702 for 2400 baud. The
  // system directory's file would give 60 and 5002.
  ApplySecurityLevel(60);
  EXPECT_EQ(TimeLeft(), 90);
  EXPECT_EQ(DownloadLimit(), 702);
}

TEST_F(SecurityLevelTest, WithoutLimitsOnlyTheSecurityChanges) {
  // Both lookups now go to node_, which has no limits file. That differs from level 5 above, where
  // the file exists but no entry fits and the caller is cut to 1 minute.
  state::Config.BbsSystemDir = util::Text(node_.Dos());
  Caller(2400, 0);
  Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{42});
  Drop.exitInfo.set(ExitInfo::downloadLimit, std::uint16_t{7});
  ApplySecurityLevel(60);
  EXPECT_EQ(TimeLeft(), 42);
  EXPECT_EQ(DownloadLimit(), 7);
  EXPECT_EQ(Security(), 60);
}

}  // namespace
}  // namespace tolven::bbsfiles
