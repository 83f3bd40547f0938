/*
 * Drives the reading and writing back of the BBS drop files against real files in a temporary BBS
 * directory. Each test puts EXITINFO.BBS or DORINFO1.DEF in place, calls the operation through
 * Run, and then looks at the global Drop state, the file on disk or the screen. The write-back
 * depends on an earlier read, because it sends back the record that the read left in memory. A
 * reset before and after each test keeps that shared state from leaking into the next one.
 */
#include "runtime/doorrun/drop_files.h"
#include "platform/console/run_main.h"
#include "runtime/bbsfiles/language_load.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/serial/port.h"
#include "runtime/texts/language.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/bell_counter.h"
#include "tests/support/fake_port.h"
#include "tests/support/screen_text.h"

namespace tolven::doorrun {
namespace {

using state::BbsConfig;
using state::Config;
using test_support::BbsFixture;
using test_support::LanguageText;
using test_support::RowTrimmed;

class DropFilesTest : public ::testing::Test {
 protected:
  // The reset has to come first, since the clock, paths and settings below go into the global
  // state it sets back. BbsState must name a BBS, or ReadExitInfo would skip the file without an
  // error.
  void SetUp() override {
    ResetRuntimeState();
    platform::SetClock(&clock_);
    state::Door.StartDir = util::Text(bbs_.Dos());
    state::Door.BbsState = state::BbsKind::RA;
    Config.BbsSystemDir = util::Text(bbs_.Dos());
    Config.bbsConfig = bbs_.Config();
    state::Drop.ExitInfoPath = util::Text(bbs_.DosPath("EXITINFO.BBS"));
  }
  void TearDown() override { ResetRuntimeState(); }

  // Returns the exit code of the program run. A 0 does not prove that the operation returned,
  // because WriteExitInfo can also end the program with 0; tests that care set a flag after the
  // call.
  static int Run(void (*operation)()) { return platform::RunMain(operation); }

  platform::FakeClock clock_;
  BbsFixture bbs_;
};

// A drop file in which every byte carries a pattern, with the fields the door needs on top.
state::ExitInfo PatternedExitInfo() {
  state::ExitInfo e;
  // The cast keeps the low eight bits: byte 0 is 3, byte 36 is 255 and byte 37 is 262 - 256 = 6.
  // Neighbouring bytes differ, so data moved by one position shows up in a comparison.
  for (std::size_t i = 0; i < state::ExitInfo::kSize; ++i) e.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  e.set(state::ExitInfo::timeLeft, std::uint16_t{45});
  e.User().set(state::UserRecord::name, BbsFixture::kCallerName);
  e.User().set(state::UserRecord::minutesToday, std::int16_t{15});
  e.User().set(state::UserRecord::language, std::uint8_t{0});
  return e;
}

// The door keeps the whole record in memory and changes single fields in it, so bytes it knows
// nothing about must come back to the BBS unaltered.
TEST_F(DropFilesTest, RoundTripKeepsEveryByteTheDoorDidNotChange) {
  const state::ExitInfo original = PatternedExitInfo();
  bbs_.WriteRecords("EXITINFO.BBS", std::vector{original});
  bbs_.WriteRal("ONE.RAL", std::vector<LanguageText>{{0, "One"}});
  bbs_.WriteLanguage({{.name = "One", .ralFile = bbs_.DosPath("ONE.RAL")}});

  EXPECT_EQ(Run(ReadExitInfo), 0);
  EXPECT_EQ(Run(bbsfiles::LoadLanguage), 0);
  // The caller used 5 minutes, as the door-run watch charges them.
  state::Drop.exitInfo.set(state::ExitInfo::timeLeft,
                           std::uint16_t(state::Drop.exitInfo.get(state::ExitInfo::timeLeft) - 5));
  state::Drop.exitInfo.User().set(state::UserRecord::minutesToday,
                                  std::int16_t(state::Drop.exitInfo.User().get(state::UserRecord::minutesToday) + 5));
  platform::LocalDateTime t;
  t.year = 1995, t.month = 12, t.day = 21, t.hour = 14, t.minute = 3, t.second = 59;
  clock_.Set(t);
  EXPECT_EQ(Run(WriteExitInfo), 0);

  // Starting from the original and changing four fields makes the comparison below cover the
  // untouched bytes too. The 5 minutes used turn 45 left into 40 and 15 used today into 20.
  state::ExitInfo expected = original;
  expected.set(state::ExitInfo::timeLeft, std::uint16_t{40});
  expected.User().set(state::UserRecord::minutesToday, std::int16_t{20});
  // The caller began with language 0; after LoadLanguage, with a single language on file, the
  // record holds 1.
  expected.User().set(state::UserRecord::language, std::uint8_t{1});
  // The clock stands at 14:03:59, so the seconds are cut off and not rounded up to 14:04.
  expected.set(state::ExitInfo::writtenAt, "14:03");
  const auto written = bbs_.ReadRecords<state::ExitInfo>("EXITINFO.BBS");
  ASSERT_EQ(written.size(), 1u);
  // Comparing byte by byte makes a failure name the offset, which leads straight to the field
  // concerned.
  for (std::size_t i = 0; i < state::ExitInfo::kSize; ++i)
    ASSERT_EQ(written[0].bytes[i], expected.bytes[i]) << "offset " << i;
  EXPECT_TRUE(state::Drop.ExitInfoWritten);
}

// ANSI follows bit 0x08 of attribute1 and AVATAR bit 0x02 of attribute2. The values 0xF7 and 0xFD
// set every other bit, which shows that no neighbouring bit is taken for the flag. A time left of
// 0 is raised to 1, while 1, 7 and 30 stay as they are.
TEST_F(DropFilesTest, ReadTakesTimeLeftAndEmulation) {
  struct Case {
    std::uint16_t timeLeft;
    std::uint8_t attribute1, attribute2;
    std::uint16_t expectedTimeLeft;
    bool ansi, avatar;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0x08, 0x00, 1, true, false},
      {30, 0x0A, 0x02, 30, true, true},
      {7, 0xF7, 0xFD, 7, false, false},
      {1, 0x00, 0x02, 1, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    bbs_.WriteExitInfo([&](state::ExitInfo& e) {
      e.set(state::ExitInfo::timeLeft, c.timeLeft);
      e.User().set(state::UserRecord::attribute1, c.attribute1);
      e.User().set(state::UserRecord::attribute2, c.attribute2);
    });
    // The state is not reset between cases, so a read must also clear modes: the third case
    // expects both off right after the second has switched both on.
    EXPECT_EQ(Run(ReadExitInfo), 0);
    EXPECT_EQ(state::Drop.exitInfo.get(state::ExitInfo::timeLeft), c.expectedTimeLeft);
    EXPECT_EQ(state::Drop.AnsiMode, c.ansi) << int(c.attribute1);
    EXPECT_EQ(state::Drop.AvatarMode, c.avatar) << int(c.attribute2);
    EXPECT_TRUE(state::Drop.ExitInfoRead);
  }
}

// An xterm-class terminal speaks no AVATAR: such a caller gets ANSI; plain stays plain.
TEST_F(DropFilesTest, AnAvatarCallerOnAnXtermLinkGetsAnsi) {
  test_support::FakePort port;
  port.xtermCaller = true;
  // The fake goes in before OpenPort, so that the port is opened on it and the read finds an
  // xterm-class caller.
  test_support::InstallFakePort(port);
  serial::SetPortNumber(0);
  serial::OpenPort();
  const struct {
    std::uint8_t attribute1, attribute2;
    bool ansi;
  } cases[] = {{0x00, 0x02, true}, {0x08, 0x02, true}, {0x08, 0x00, true}, {0x00, 0x00, false}};
  // In the first case the ANSI bit is clear and the AVATAR bit set, yet ANSI must come on: it
  // replaces the AVATAR mode that is taken away. Only the last case, with neither bit set, stays
  // plain.
  for (const auto& c : cases) {
    bbs_.WriteExitInfo([&](state::ExitInfo& e) {
      e.User().set(state::UserRecord::attribute1, c.attribute1);
      e.User().set(state::UserRecord::attribute2, c.attribute2);
    });
    EXPECT_EQ(Run(ReadExitInfo), 0);
    EXPECT_EQ(state::Drop.AnsiMode, c.ansi) << int(c.attribute1) << " " << int(c.attribute2);
    EXPECT_FALSE(state::Drop.AvatarMode);
  }
}

// A terminal that answered the probe of an ",auto" link speaks ANSI: a caller set up for no
// emulation gets ANSI; AVATAR stays on a BBS terminal and becomes ANSI on an xterm-class one.
TEST_F(DropFilesTest, ACallerWhoseTerminalAnsweredGetsAtLeastAnsi) {
  // The second case shows that an answered probe does not add ANSI on top of AVATAR. The last
  // shows the xterm rule still applying after the probe: AVATAR goes off and ANSI comes on.
  const struct {
    bool xterm;
    std::uint8_t attribute1, attribute2;
    bool ansi, avatar;
  } cases[] = {{false, 0x00, 0x00, true, false},
               {false, 0x00, 0x02, false, true},
               {false, 0x08, 0x00, true, false},
               {true, 0x00, 0x00, true, false},
               {true, 0x00, 0x02, true, false}};
  for (const auto& c : cases) {
    test_support::FakePort port;
    port.xtermCaller = c.xterm;
    port.ansiTerminal = true;
    test_support::InstallFakePort(port);
    serial::SetPortNumber(0);
    serial::OpenPort();
    bbs_.WriteExitInfo([&](state::ExitInfo& e) {
      e.User().set(state::UserRecord::attribute1, c.attribute1);
      e.User().set(state::UserRecord::attribute2, c.attribute2);
    });
    EXPECT_EQ(Run(ReadExitInfo), 0);
    EXPECT_EQ(state::Drop.AnsiMode, c.ansi) << c.xterm << " " << int(c.attribute1) << " " << int(c.attribute2);
    EXPECT_EQ(state::Drop.AvatarMode, c.avatar) << c.xterm << " " << int(c.attribute1) << " " << int(c.attribute2);
    // The fake port lives for one pass of the loop, so the line is closed while the port still
    // exists.
    serial::ClosePort();
  }
}

// A file of 300 bytes is accepted without an error: the read fills the front of the record and
// leaves the remainder alone.
TEST_F(DropFilesTest, ShortFileLeavesTheRestAsItWas) {
  state::ExitInfo full = PatternedExitInfo();
  const std::string bytes(reinterpret_cast<const char*>(full.data()), state::ExitInfo::kSize);
  bbs_.WriteText("EXITINFO.BBS", bytes.substr(0, 300));
  // The filler marks the bytes the read must not touch; without it, a record cleared by the read
  // could pass for one left as it was.
  state::Drop.exitInfo.bytes.fill(0xAA);
  EXPECT_EQ(Run(ReadExitInfo), 0);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(state::Drop.exitInfo.bytes[i], full.bytes[i]) << i;
  for (std::size_t i = 300; i < state::ExitInfo::kSize; ++i) {
    // The read may adjust timeLeft itself, as when it raises 0 to 1, so the two bytes of that
    // field are left out of the check.
    if (i == state::ExitInfo::timeLeft.at || i == state::ExitInfo::timeLeft.at + 1u) continue;
    ASSERT_EQ(state::Drop.exitInfo.bytes[i], 0xAA) << i;
  }
}

// With no BBS the read is skipped quietly: the file is there, the program goes on with code 0, and
// ExitInfoRead stays false.
TEST_F(DropFilesTest, NothingIsReadWithoutTheBbs) {
  bbs_.WriteExitInfo();
  state::Door.BbsState = state::BbsKind::None;
  EXPECT_EQ(Run(ReadExitInfo), 0);
  EXPECT_FALSE(state::Drop.ExitInfoRead);
  // After a write-back (around an external program) the file is read again.
  state::Drop.ExitInfoWritten = true;
  // BbsState is still None here, so it is ExitInfoWritten that lets this read through.
  EXPECT_EQ(Run(ReadExitInfo), 0);
  EXPECT_TRUE(state::Drop.ExitInfoRead);
}

// No drop file is written here, so the open fails. Unlike a missing DORINFO1.DEF, this ends the
// program, with code 1, and nothing after the call runs.
TEST_F(DropFilesTest, UnreadableDropFileEndsTheProgram) {
  bool reachedTheEnd = false;
  EXPECT_EQ(platform::RunMain([&] {
              ReadExitInfo();
              reachedTheEnd = true;
            }),
            1);
  EXPECT_FALSE(reachedTheEnd);
  EXPECT_EQ(RowTrimmed(1), "\xFE Error opening EXITINFO.BBS! (READ)");
  EXPECT_FALSE(state::Drop.ExitInfoRead);
}

// The record in memory did not come from the file, so writing it would destroy what the BBS stored
// there. The program ends inside WriteExitInfo instead, with code 0 and no message.
TEST_F(DropFilesTest, WriteBackWithoutReadWritesNothing) {
  bbs_.WriteText("EXITINFO.BBS", "untouched");
  bool reachedTheEnd = false;
  EXPECT_EQ(platform::RunMain([&] {
              WriteExitInfo();
              reachedTheEnd = true;
            }),
            0);
  EXPECT_FALSE(reachedTheEnd);
  EXPECT_EQ(bbs_.ReadFile("EXITINFO.BBS"), "untouched");
  EXPECT_EQ(RowTrimmed(1), "");
}

// A file longer than the record keeps its tail: the write replaces the first kSize bytes in place,
// and the 15 characters after them stay.
TEST_F(DropFilesTest, WriteBackNeverTruncatesTheFile) {
  state::ExitInfo e = BbsFixture::DefaultExitInfo();
  std::string bytes(reinterpret_cast<const char*>(e.data()), state::ExitInfo::kSize);
  bbs_.WriteText("EXITINFO.BBS", bytes + "tail of the BBS");
  EXPECT_EQ(Run(ReadExitInfo), 0);
  EXPECT_EQ(Run(WriteExitInfo), 0);
  const std::string after = bbs_.ReadFile("EXITINFO.BBS");
  EXPECT_EQ(after.size(), bytes.size() + 15);
  EXPECT_EQ(after.substr(state::ExitInfo::kSize), "tail of the BBS");
}

using test_support::BellCounter;

TEST_F(DropFilesTest, WriteBackFailureShowsTheTwoLineMessage) {
  enum class Obstacle { Missing, Locked };
  for (const Obstacle obstacle : {Obstacle::Missing, Obstacle::Locked}) {
    // The framework calls SetUp once per test, so the second obstacle needs its own call to start
    // from a fresh state, without the flags and screen text of the first.
    SetUp();
    int bells = 0;
    platform::SetPresenter(std::make_unique<BellCounter>(bells));
    bbs_.WriteExitInfo();
    EXPECT_EQ(Run(ReadExitInfo), 0);
    platform::dos::File holder;
    if (obstacle == Obstacle::Missing) {
      std::remove(bbs_.Path("EXITINFO.BBS").c_str());
    } else {
      // The holder stays open across WriteExitInfo, so the exclusive mode refuses the write-back
      // its own open.
      ASSERT_EQ(holder.Open(state::Drop.ExitInfoPath, platform::dos::kReadWriteExclusive, 1), platform::dos::Error::Ok);
    }
    EXPECT_EQ(Run(WriteExitInfo), 0);
    EXPECT_EQ(RowTrimmed(1), "Error while opening: " + bbs_.DosPath("EXITINFO.BBS") + " (Write)");
    EXPECT_EQ(RowTrimmed(2), "Please check this out and run again.");
    // Three bells after the second line, without a line end.
    EXPECT_EQ(bells, 3);
    EXPECT_EQ(platform::WhereX(), 1);
    // Column 1 of row 3 means that the second line was ended and that the bells moved the cursor
    // no further.
    EXPECT_EQ(platform::WhereY(), 3);
    // The presenter counts into the local variable bells, so it is removed before that variable
    // goes out of scope.
    platform::SetPresenter(nullptr);
    EXPECT_FALSE(state::Drop.ExitInfoWritten);
    // A failed write-back must not create the file anew.
    if (obstacle == Obstacle::Missing) {
      EXPECT_FALSE(bbs_.Exists("EXITINFO.BBS"));
    }
  }
}

// The port is the digit after COM on the fourth line. Text behind it is ignored, and a line too
// short to hold a digit, such as CO, gives 0.
TEST_F(DropFilesTest, DorInfoGivesTheComPort) {
  const std::pair<std::string, int> cases[] = {{"COM2", 2}, {"COM0", 0}, {"COM1 extra", 1}, {"CO", 0}};
  for (const auto& [line, port] : cases) {
    bbs_.WriteText("DORINFO1.DEF", "BBS\r\nSam\r\nSysop\r\n" + line + "\r\n");
    // A value that no case expects, so that a result of 0 proves the read stored it.
    state::Drop.ComPort = 9;
    EXPECT_EQ(Run(ReadDorInfo), 0);
    EXPECT_EQ(state::Drop.ComPort, port) << line;
    EXPECT_TRUE(state::Drop.DorInfoRead);
  }
}

// Two directories hold different ports, which shows the one that was read: the system directory
// gives 2 while multiLine is off, and the start directory gives 3 once it is on.
TEST_F(DropFilesTest, DorInfoPathFollowsTheMultiLineSetting) {
  BbsFixture node;
  state::Door.StartDir = util::Text(node.Dos());
  bbs_.WriteDorInfo(2);
  node.WriteDorInfo(3);
  EXPECT_EQ(Run(ReadDorInfo), 0);
  EXPECT_EQ(state::Drop.ComPort, 2);
  Config.bbsConfig.set(BbsConfig::multiLine, true);
  EXPECT_EQ(Run(ReadDorInfo), 0);
  EXPECT_EQ(state::Drop.ComPort, 3);
}

// The file is optional: without it the program goes on and the port set earlier stays in force.
TEST_F(DropFilesTest, MissingDorInfoKeepsTheComPort) {
  state::Drop.ComPort = 4;
  EXPECT_EQ(Run(ReadDorInfo), 0);
  EXPECT_EQ(state::Drop.ComPort, 4);
  EXPECT_FALSE(state::Drop.DorInfoRead);
}

}  // namespace
}  // namespace tolven::doorrun
