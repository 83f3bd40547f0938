/*
 * Checks how the control file becomes settings, from single numbers and colours up to a file on
 * disk. Parse feeds lines from memory through a ControlLines source into ParseControlLines: seven
 * values come first in a fixed order (user file, excluded name, name mode, four colours), and the
 * label table takes what follows. The fixture tests run ReadControlFile instead, which fills the
 * shared ControlSettings and opens the call log, so each of them writes a log beforehand.
 */
#include "door/control_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/driver.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "tests/support/bbs_fixture.h"

namespace tolven::door {
namespace {

// Lines as a text file gives them: cut to the capacity asked for, empty past the end.
class Lines {
 public:
  explicit Lines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  // Both functions capture this and share next_, so the Lines object must outlive the source made
  // from it. A line over the capacity loses its tail: next_ has already moved on, so the rest
  // never turns up as a line of its own.
  ControlLines Source() {
    return {[this] { return next_ >= lines_.size(); },
            [this](std::size_t capacity) {
              if (next_ >= lines_.size()) return std::string();
              return lines_[next_++].substr(0, capacity);
            }};
  }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

ControlSettingsState Parse(std::vector<std::string> lines) {
  Lines file(std::move(lines));
  ControlLines source = file.Source();
  ControlSettingsState settings;
  ParseControlLines(source, settings);
  return settings;
}

// Leading blanks pass, but a trailing blank or a leading tab makes the whole text 0, and so does a
// number that is too large. Hex may fill all 32 bits, so $FFFFFFFF is -1 while decimal 2147483648
// is already out of range. A result of 0 can therefore mean zero or no number.
TEST(ControlNumber, ConvertsAsTheFileWritesNumbers) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  // clang-format off
  const Case cases[] = {
      {"14", 14},          {" 9", 9},       {"9 ", 0},           {"", 0},
      {"   ", 0},          {"+7", 7},       {"-12", -12},        {"$1f", 31},
      {"$FF", 255},        {"-$10", -16},   {"$", 0},            {"-", 0},
      {"x", 0},            {"1x", 0},       {"2147483647", 2147483647},
      {"2147483648", 0},   {"-2147483648", -2147483647 - 1},    {"$FFFFFFFF", -1},
      {"$100000000", 0},   {"\t5", 0},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ControlNumber(c.text), c.value) << '"' << c.text << '"';
}

// Numbers from 9 are 8 plus a base colour, and ANSI orders the bases with red and blue swapped: 14
// is 8 + 6, and 6 becomes 3, hence 1;33, while 9 is 8 + 1, and 1 becomes 4, hence 1;34. 8 does not
// follow this and gives the same black as 0.
TEST(ColourSequence, CoversTheSixteenNumbersOnly) {
  EXPECT_EQ(ColourSequence(14), "\x1b[1;33m");
  EXPECT_EQ(ColourSequence(0), "\x1b[0;30m");
  EXPECT_EQ(ColourSequence(8), "\x1b[0;30m");
  EXPECT_EQ(ColourSequence(9), "\x1b[1;34m");
  EXPECT_EQ(ColourSequence(7), "\x1b[0;37m");
  EXPECT_EQ(ColourSequence(15), "\x1b[1;37m");
  EXPECT_EQ(ColourSequence(16), "");
  EXPECT_EQ(ColourSequence(-1), "");
}

// Comment lines ahead of a value are skipped, but in the label table a line starting with a
// semicolon can fill a slot. A table line without an underscore is read as a bare level: "42"
// gives 42 with an empty label, and "NoUnderscore" gives 0.
TEST(ParseControlLines, FindsEveryValueBehindCommentLines) {
  const ControlSettingsState s = Parse({
      "; users",
      "; of the board",
      ";",
      "C:\\RA\\USERS.BBS ",
      "  Sysop Name \t",
      "; mode",
      "hx",
      "; normal",
      "14",
      "; highlight",
      "16",
      "; lines",
      "x",  // a letter is no number: colour 0
      "; labels",
      " 9",
      "Sysop_255",
      ";_comment",
      ";Co-sysop_100",
      "NoUnderscore",
      "42",
      "; a comment line in the table",  // no "_": an entry, not a comment
      "Last_77",
  });
  EXPECT_EQ(s.usersFile, "C:\\RA\\USERS.BBS ");  // taken whole
  // Unlike the path, the name is trimmed at both ends, tab included. Of the mode only the first
  // letter counts, in upper case, so "hx" gives H.
  EXPECT_EQ(s.excludedName, "Sysop Name");
  EXPECT_EQ(s.nameMode, 'H');
  EXPECT_EQ(s.colourNumber[0], 14);
  EXPECT_EQ(s.colourText[0], "\x1b[1;33m");
  EXPECT_EQ(s.colourNumber[1], 16);
  EXPECT_EQ(s.colourText[1], "");
  EXPECT_EQ(s.colourNumber[2], 0);
  EXPECT_EQ(s.colourText[2], "\x1b[0;30m");
  EXPECT_EQ(s.colourNumber[3], 9);
  EXPECT_EQ(s.colourText[3], "\x1b[1;34m");
  EXPECT_EQ(s.LabelTable[0].label, "Sysop");
  EXPECT_EQ(s.LabelTable[0].level, 255);
  // ";_..." takes no slot; ";Co-sysop_..." and lines without "_" are entries.
  EXPECT_EQ(s.LabelTable[1].label, ";Co-sysop");
  EXPECT_EQ(s.LabelTable[1].level, 100);
  EXPECT_EQ(s.LabelTable[2].label, "");
  EXPECT_EQ(s.LabelTable[2].level, 0);
  EXPECT_EQ(s.LabelTable[3].label, "");
  EXPECT_EQ(s.LabelTable[3].level, 42);
  EXPECT_EQ(s.LabelTable[4].label, "");
  EXPECT_EQ(s.LabelTable[4].level, 0);
  EXPECT_EQ(s.LabelTable[5].label, "Last");
  EXPECT_EQ(s.LabelTable[5].level, 77);
}

TEST(ParseControlLines, LevelsAreSixCharactersInSixteenBits) {
  const ControlSettingsState s = Parse({"u", "x", "n", "1", "2", "3", "4",
                                        "A_255 ",     // trailing blank: not a number
                                        "B_1234567",  // only "123456" is read
                                        "C_40000",    // beyond a signed 16-bit level
                                        "D_-5"});
  EXPECT_EQ(s.LabelTable[0].level, 0);
  // 123456 keeps 123456 - 65536 = 57920 in sixteen bits, which is -7616 as a signed level. Levels
  // above 32767 wrap like this and are not clipped.
  EXPECT_EQ(s.LabelTable[1].level, static_cast<std::int16_t>(123456 & 0xFFFF));
  EXPECT_EQ(s.LabelTable[2].level, 40000 - 65536);
  EXPECT_EQ(s.LabelTable[3].level, -5);
}

// Of the 25 table lines the last six are ignored without an error, and the slot at index 19 keeps
// its empty default.
TEST(ParseControlLines, ReadsNineteenEntriesAndLeavesSlotTwentyEmpty) {
  std::vector<std::string> lines = {"u", "x", "n", "1", "2", "3", "4"};
  for (int i = 1; i <= 25; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back("L" + n + "_" + n);
  }
  const ControlSettingsState s = Parse(lines);
  EXPECT_EQ(s.LabelTable[18].label, "L19");
  EXPECT_EQ(s.LabelTable[18].level, 19);
  EXPECT_EQ(s.LabelTable[19].label, "");
  EXPECT_EQ(s.LabelTable[19].level, 0);
}

// 45 letters and "_12345" make 51 characters, so the cut at 50 drops the 5 and the level is 1234.
// With 60 letters the cut falls before the underscore, and what remains is no number.
TEST(ParseControlLines, CutsValueLinesAt255AndTableLinesAt50) {
  const ControlSettingsState s = Parse({std::string(300, 'u'), "x", "n", "1", "2", "3", "4",
                                        std::string(45, 'L') + "_12345", std::string(60, 'M') + "_7"});
  EXPECT_EQ(s.usersFile.size(), 255u);
  EXPECT_EQ(s.LabelTable[0].label, std::string(45, 'L'));
  EXPECT_EQ(s.LabelTable[0].level, 1234);
  EXPECT_EQ(s.LabelTable[1].label, "");  // the underscore was cut away
  EXPECT_EQ(s.LabelTable[1].level, 0);
}

// Past the end each value reads as empty text, which converts to colour 0, so the colour texts
// hold the black sequence and are not empty.
TEST(ParseControlLines, AFileThatEndsEarlyGivesEmptyValues) {
  for (const std::vector<std::string>& lines :
       {std::vector<std::string>{}, {"; only a comment"}, {"C:\\RA\\USERS.BBS", "Sysop"}}) {
    const ControlSettingsState s = Parse(lines);
    EXPECT_NE(s.nameMode, 'H');
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(s.colourNumber[k], 0);
      EXPECT_EQ(s.colourText[k], "\x1b[0;30m");
    }
    for (const LabelSlot& slot : s.LabelTable) EXPECT_EQ(slot.level, 0);
  }
  EXPECT_EQ(Parse({}).usersFile, "");
  EXPECT_EQ(Parse({"; only a comment"}).excludedName, "");
}

TEST(ParseControlLines, ColourLinesThatAreNoNumberAreColourZero) {
  // Only a number outside 0-15 leaves a colour's text empty; a line that is no number, an
  // empty line or one of blanks converts to 0, black.
  const ControlSettingsState s = Parse({"u", "x", "n", "9 ", "", "Q", "-0"});
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(s.colourNumber[k], 0) << k;
    EXPECT_EQ(s.colourText[k], "\x1b[0;30m") << k;
  }
  EXPECT_EQ(Parse({"u", "x", "n", "-1", "$F", "65535", "$10"}).colourText,
            (std::array<util::PString<12>, 4>{"", "\x1b[1;37m", "", ""}));
}

// A lone semicolon is a comment as well, so the second case passes over two lines before it reads
// H as the mode.
TEST(ParseControlLines, AnEmptyModeLineMeansNames) {
  EXPECT_NE(Parse({"u", "x", "", "1", "2", "3", "4"}).nameMode, 'H');
  EXPECT_EQ(Parse({"u", "x", ";", "; handles", "H", "1", "2", "3", "4"}).nameMode, 'H');
}

// Both directories point at the fixture's own, where the tests write the control file and the call
// log. They are set after the resets so that these cannot undo them.
class ReadControlFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    ResetDoorState();
    state::Door.ProgramDir = std::string_view(bbs_.Dos());
    state::Config.BbsSystemDir = std::string_view(bbs_.Dos());
  }
  void TearDown() override {
    ResetDoorState();
    ResetRuntimeState();
  }
  test_support::BbsFixture bbs_;
};

TEST_F(ReadControlFileTest, ReadsTheFileBesideTheProgramAndOpensTheCallLog) {
  // The last line has no line end, and the label table stops at the end of the file.
  bbs_.WriteText("TOLVEN.CTL", "; users\r\nZ:\\BBS\\USERS.BBS\r\n Sysop \r\nh\r\n14\r\n16\r\nx\r\n 9\r\nA_10\nB_20");
  bbs_.WriteCallLog({{.line = 1,
                      .name = "Ann",
                      .city = "",
                      .speed = 2400,
                      .callCount = 1,
                      .logOn = "10:00",
                      .logOff = "10:15",
                      .attributes = 0}});
  ReadControlFile();
  EXPECT_EQ(ControlSettings.usersFile, "Z:\\BBS\\USERS.BBS");
  EXPECT_EQ(ControlSettings.excludedName, "Sysop");
  EXPECT_EQ(ControlSettings.nameMode, 'H');
  EXPECT_EQ(ControlSettings.colourText[0], "\x1b[1;33m");
  EXPECT_EQ(ControlSettings.colourText[1], "");
  EXPECT_EQ(ControlSettings.colourText[2], "\x1b[0;30m");
  EXPECT_EQ(ControlSettings.colourNumber[3], 9);
  // A_10 ended in a bare line feed, the lines before it in CR LF. Both must end a line, or A and B
  // would run together into one entry.
  EXPECT_EQ(ControlSettings.LabelTable[0].label, "A");
  EXPECT_EQ(ControlSettings.LabelTable[1].label, "B");
  EXPECT_EQ(ControlSettings.LabelTable[1].level, 20);
  EXPECT_EQ(ControlSettings.LabelTable[2].label, "");
  // ScanCallLog expects the log open with this record size, so it can follow ReadControlFile
  // directly.
  EXPECT_TRUE(CallLog.LogFile.IsOpen());
  EXPECT_EQ(CallLog.LogFile.RecordSize(), CallRecord::kSize);
}

// The call log is written even though it is empty, so that the short control file is the only
// unusual thing here.
TEST_F(ReadControlFileTest, AFileThatEndsAfterTheFirstValueLeavesTheRestEmpty) {
  bbs_.WriteText("TOLVEN.CTL", "Z:\\BBS\\USERS.BBS\r\n");
  bbs_.WriteCallLog({});
  ReadControlFile();
  EXPECT_EQ(ControlSettings.usersFile, "Z:\\BBS\\USERS.BBS");
  EXPECT_EQ(ControlSettings.excludedName, "");
  EXPECT_EQ(ControlSettings.colourText[3], "\x1b[0;30m");
  EXPECT_EQ(ControlSettings.LabelTable[0].label, "");
}

TEST_F(ReadControlFileTest, AUserFileLineWithTrailingBlanksStillNamesTheUserFile) {
  bbs_.WriteText("TOLVEN.CTL", bbs_.DosPath("USERS.BBS") + "   \r\n");
  bbs_.WriteCallLog({});
  bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""}});
  ReadControlFile();
  EXPECT_EQ(ControlSettings.usersFile, bbs_.DosPath("USERS.BBS") + "   ");  // kept as written
  // The path still carries its three blanks at this point, so the build itself has to cope with
  // them. Ann Lee's entry in TOLVEN.DAT shows that the user file was found and read.
  BuildCallerTable();
  const std::vector<CallerEntry> table = bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].get(CallerEntry::name), "Ann Lee");
}

}  // namespace
}  // namespace tolven::door
