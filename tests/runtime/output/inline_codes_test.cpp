/*
 * Writes inline codes through the device and checks what comes out on both sides: the exact bytes
 * the caller receives, and the local cursor, attribute and cells. Backtick codes are tried as a
 * table with a new door for each case, while the control codes share a fixture that fills the
 * global caller and system records before a test body runs. A code may be split over several
 * writes, so the interpreter keeps state between them; a test that leaves a code open must finish
 * or forget it. Sent() hands over only the bytes since its last call, which lets one door serve
 * many checks.
 */
#include "runtime/output/inline_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/texts/date_format.h"
#include "runtime/texts/language.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using namespace std::string_literals;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using test_support::OutputDoor;
using test_support::RowTrimmed;
using Kind = test_support::Emulation;

// Gives a view, not a copy: setting a field through the returned object changes the global exit
// record, so the next code written already shows the new value.
util::FieldView User() { return Drop.exitInfo.User(); }

// Backtick codes: text in at (x, y), what the caller receives, where the cursor ends, the
// attribute and the first row shown.
struct BacktickCase {
  const char* what;
  // Where the cursor stands before the write, counted from 1. Relative codes and the length of the
  // moves sent depend on it.
  int x, y;
  std::string in;
  // The exact bytes, so a change in how a move or colour is encoded fails here even if the screen
  // would look the same.
  std::string sent;
  int endX, endY;
  std::uint8_t attr;
  // The first row without trailing blanks, whichever row the cursor ends on.
  std::string row;
};

// Moves are sent as the distance from the start: from column 3, `X28: becomes ESC[25C, as 28 - 3 =
// 25. `A30: is 0x1E, background 1 and foreground 14, hence 1;33;44. In `X000000078: only the first
// eight digits are kept, so the column is 7 and the move is 6. Malformed codes come out as plain
// text, while well-formed ones with unusable numbers are swallowed or act with a fallback value.
TEST(BacktickCodeTest, ActsOnBothScreensAndShowsNothing) {
  // clang-format off
  const BacktickCase cases[] = {
      {"foreground", 1, 1, "`F15:", "\x1b[1m", 1, 1, 0x0F, ""},
      {"background", 1, 1, "`b1:", "\x1b[44m", 1, 1, 0x17, ""},
      {"attribute", 1, 1, "`A30:x", "\x1b[1;33;44mx", 2, 1, 0x1E, "x"},
      {"high and low", 1, 1, "`H:`L:", "\x1b[1m\x1b[0m", 1, 1, 0x07, ""},
      {"two backticks show one", 1, 1, "``", "`", 2, 1, 0x07, "`"},
      {"a backtick and a blank", 1, 1, "` x", "` x", 4, 1, 0x07, "` x"},
      {"a letter after the arguments", 1, 1, "`F1Ax", "`F1Ax", 6, 1, 0x07, "`F1Ax"},
      {"not a code letter", 1, 1, "`Q5:", "`Q5:", 5, 1, 0x07, "`Q5:"},
      {"a colon for a letter", 1, 1, "`:", "`:", 3, 1, 0x07, "`:"},
      {"a backtick after the letter", 1, 1, "`F`", "`F`", 4, 1, 0x07, "`F`"},
      {"column", 3, 1, "`X28:", "\x1b[25C", 28, 1, 0x07, ""},
      {"column relative", 3, 1, "`X+5:", "\x1b[5C", 8, 1, 0x07, ""},
      {"column relative below 1", 10, 1, "`X-90:", "\x1b[H", 1, 1, 0x07, ""},
      {"column 0 counts as 1", 10, 2, "`X0:", "\x1b[2H", 1, 2, 0x07, ""},
      {"row relative below 1", 4, 2, "`Y-3:", "\x1b[1A", 4, 1, 0x07, ""},
      {"row", 4, 2, "`y10:", "\x1b[8B", 4, 10, 0x07, ""},
      {"goto", 1, 1, "`G10,5:", "\x1b[5;10H", 10, 5, 0x07, ""},
      {"goto relative", 7, 3, "`G+0,+1:", "\x1b[1B", 7, 4, 0x07, ""},
      {"goto without a comma keeps the row", 7, 3, "`G20:", "\x1b[13C", 20, 3, 0x07, ""},
      {"goto with a second comma", 7, 3, "`G9,4,5:", "\x1b[;9H", 9, 1, 0x07, ""},  // row "4,5": 0
      {"a single number with a comma is no number", 1, 1, "`F14,2:x", "\x1b[30mx", 2, 1, 0x00, "x"},
      {"a column with a comma is no number", 9, 1, "`X+5,2:", "", 9, 1, 0x07, ""},
      {"repeat", 1, 1, "`D196,3:", "\xC4\xC4\xC4", 4, 1, 0x07, "\xC4\xC4\xC4"},
      {"repeat without a comma", 1, 1, "`D196:", "", 1, 1, 0x07, ""},
      {"clear to end of line ignores digits", 1, 1, "`E5:", "\x1b[K", 1, 1, 0x07, ""},
      {"centring later in the text centres nothing", 1, 1, "ab`C:", "ab", 3, 1, 0x07, "ab"},
      {"a code longer than its buffer acts with what it kept", 1, 1, "`X000000078:", "\x1b[6C", 7, 1, 0x07, ""},
  };
  // clang-format on
  for (const BacktickCase& c : cases) {
    // A new door for every case: the expected bytes count on attribute 0x07 and an empty row, so
    // colours left by the case before would change them.
    OutputDoor door(Kind::Ansi);
    // Places the local cursor without going through the device, so the move adds nothing to the
    // bytes compared below.
    platform::GotoXY(c.x, c.y);
    Write(c.in);
    EXPECT_EQ(door.Sent(), c.sent) << c.what;
    EXPECT_EQ(platform::WhereX(), c.endX) << c.what;
    EXPECT_EQ(platform::WhereY(), c.endY) << c.what;
    EXPECT_EQ(platform::Screen.TextAttr, c.attr) << c.what;
    EXPECT_EQ(RowTrimmed(1), c.row) << c.what;
  }
}

// The backtick attribute code leaves even the local attribute alone for a plain caller. The Ctrl-K
// colour code differs: it still colours the local screen.
TEST(BacktickCodeTest, AttributeCodeDoesNothingForAPlainCaller) {
  OutputDoor door(Kind::Plain);
  Write("`a30:");
  EXPECT_EQ(platform::Screen.TextAttr, 0x07);
  EXPECT_EQ(Emulation.SentAttr, 0x07);
  EXPECT_EQ(door.Sent(), "");
}

// The opening is held back, since it may still become a code, and the caller gets nothing until it
// is decided. The two halves join to `F14:, foreground 14, which is attribute 0x0E and goes out as
// 1;33.
TEST(BacktickCodeTest, ACodeSplitAcrossTwoWritesActsWhenItsColonArrives) {
  OutputDoor door(Kind::Ansi);
  Write("`F1");
  EXPECT_EQ(door.Sent(), "");
  Write("4:X");
  EXPECT_EQ(door.Sent(), "\x1b[1;33mX");
  EXPECT_EQ(test_support::RowAttributes(1, 1, 1), "0E");
}

TEST(BacktickCodeTest, ClearScreenCode) {
  OutputDoor door(Kind::Ansi);
  Write("text`S:");
  // The caller briefly gets the colon and its erasure (backspace, blank, backspace) before the
  // colour, the clear and the home sequence.
  EXPECT_EQ(door.Sent(), "text:\b \b\x1b[0;36m\x1b[2J\x1b[H");
  EXPECT_EQ(RowTrimmed(1), "");
}

// Test fixture for the Ctrl-F and Ctrl-K codes. A new object is built for each test, so the
// constructor writes these fields again and a change made in one test body does not carry its
// value into the next.
class ControlCodeTest : public ::testing::Test {
 protected:
  ControlCodeTest() {
    auto user = User();
    user.set(UserRecord::name, "John Smith");
    user.set(UserRecord::location, "Springfield");
    user.set(UserRecord::dataPhone, "555-1234");
    user.set(UserRecord::handle, "Johnny");
    // Flags are shown lowest bit first: 0x05 has bits 0 and 2 set and appears as X-X-----. In the
    // same way 0x80 in flagsB puts its only X last.
    user.set(UserRecord::flagsA, std::uint8_t{0x05});
    user.set(UserRecord::credit, 250);
    user.set(UserRecord::security, std::uint16_t{100});
    user.set(UserRecord::uploads, 4);
    user.set(UserRecord::downloads, 10);
    user.set(UserRecord::uploadsKB, -1);  // a damaged record: no division by zero
    user.set(UserRecord::downloadsKB, 77);
    user.set(UserRecord::attribute1, std::uint8_t{0x48});
    user.set(UserRecord::attribute2, std::uint8_t{0x02});
    user.set(UserRecord::voicePhone, "555-9876");
    user.set(UserRecord::lastTime, "09:15");
    user.set(UserRecord::flagsB, std::uint8_t{0x80});
    user.set(UserRecord::flagsD, std::uint8_t{0xFF});
    user.set(UserRecord::msgsPosted, std::uint16_t{7});
    user.set(UserRecord::lastRead, 1234);
    user.set(UserRecord::calls, 99);
    // Shown by two codes, Ctrl-F U and Ctrl-K M; the table expects 33 from both.
    user.set(UserRecord::minutesToday, std::int16_t{33});
    user.set(UserRecord::screenLength, std::uint16_t{24});
    user.set(UserRecord::firstDate, "01-02-90");
    user.set(UserRecord::birthDate, "03-04-70");
    user.set(UserRecord::subDate, "05-06-99");
    user.set(UserRecord::comment, "A comment");
    user.set(UserRecord::address1, "1 Main St");
    user.set(UserRecord::address2, "Flat 2");
    user.set(UserRecord::address3, "Anytown");
    user.set(UserRecord::fileArea, std::uint16_t{5});
    Drop.exitInfo.set(ExitInfo::totalCalls, 12345);
    Drop.exitInfo.set(ExitInfo::pageCount, std::uint16_t{2});
    user.set(UserRecord::msgArea, std::uint16_t{12});
    // Group numbers count from 1, so 2 means the second record of the group file, and the 0 set
    // below for the message group means no record.
    user.set(UserRecord::fileGroup, std::uint16_t{2});
    user.set(UserRecord::msgGroup, std::uint16_t{0});
    user.set(UserRecord::protocol, std::uint8_t{'Z'});
    user.set(UserRecord::sex, std::uint8_t{0});
    user.set(UserRecord::lastDate, "12-01-95");
    Drop.exitInfo.set(ExitInfo::timeLeft, std::uint16_t{42});
    Drop.exitInfo.set(ExitInfo::lastCaller, "Ann Lee");
    Drop.exitInfo.set(ExitInfo::eventTime, "23:30");
    Drop.exitInfo.set(ExitInfo::downloadLimit, std::uint16_t{500});
    texts::Language.LanguageName = "Deutsch";
    // Ctrl-K W pads the node number to two digits, so this appears as 03.
    state::Door.NodeNumber = 3;
  }
  // Returns only what this text made the caller receive, provided earlier output was already
  // fetched; bytes left from a plain Write would come first in the result.
  std::string Shown(std::string_view in) {
    Write(in);
    return door_.Sent();
  }

  // As a member it is constructed before the constructor body runs, so the door is set up first
  // and the record fields are filled afterwards.
  OutputDoor door_{Kind::Ansi};
};

// The literals are split after the control byte because a hex escape takes every hex digit that
// follows: "\x06A" would be one character, not Ctrl-F and A. Dates are expected through FormatDate
// and so follow its format, but the weekday and time cases need a fixed clock. ON carries a
// trailing blank, which makes it as wide as OFF.
TEST_F(ControlCodeTest, ValuesAboutTheCallerAndTheSystem) {
  const struct {
    std::string in, shown;
  } cases[] = {
      {"\x06"
       "A",
       "John Smith"},
      {"\x06"
       "b",
       "Springfield"},  // the letter in either case
      {"\x06"
       "C",
       "Unknown"},
      {"\x06"
       "D",
       "555-1234"},
      {"\x06"
       "F",
       std::string(texts::FormatDate("12-01-95", 0))},
      {"\x06"
       "E",
       "555-9876"},
      {"\x06"
       "G",
       "09:15"},
      {"\x06"
       "H",
       "X-X-----"},
      {"\x06"
       "I",
       "-------X"},
      {"\x06"
       "J",
       "--------"},
      {"\x06"
       "K",
       "XXXXXXXX"},
      {"\x06"
       "M",
       "7"},
      {"\x06"
       "N",
       "1234"},
      {"\x06"
       "P",
       "99"},
      {"\x06"
       "Q",
       "4"},
      {"\x06"
       "R",
       "0"},
      {"\x06"
       "S",
       "10"},
      {"\x06"
       "T",
       "77"},
      {"\x06"
       "U",
       "33"},
      {"\x06"
       "V",
       "24"},
      {"\x06"
       "Z",
       "OFF"},
      {"\x06"
       "0",
       "ON "},
      {"\x06"
       "1",
       "OFF"},
      {"\x06"
       "2",
       "OFF"},
      {"\x06"
       "8",
       "ON "},
      {"\x06"
       ";",
       "OFF"},
      {"\x06"
       "(",
       "OFF"},
      {"\x06"
       "4",
       std::string(texts::FormatDate("01-02-90", 0))},
      {"\x06"
       "5",
       std::string(texts::FormatDate("03-04-70", 0))},
      {"\x06"
       "6",
       std::string(texts::FormatDate("05-06-99", 0))},
      {"\x06"
       "]",
       "A comment"},
      {"\x06"
       "$",
       "1 Main St"},
      {"\x06"
       "%",
       "Flat 2"},
      {"\x06"
       "&",
       "Anytown"},
      {"\x06"
       "<",
       std::string(texts::GetText(477))},  // date format 1
      {"\x06"
       "L",
       "250"},
      {"\x06"
       "O",
       "100"},
      {"\x06"
       "W",
       "John"},
      {"\x06"
       "X",
       "ON "},
      {"\x06"
       "Y",
       "OFF"},
      {"\x06"
       "3",
       "Johnny"},
      {"\x06"
       "=",
       "OFF"},
      {"\x06"
       ">",
       "Nobody"},
      {"\x06"
       "?",
       "2"},
      {"\x06"
       "@",
       "0"},
      {"\x06"
       "[",
       "500"},
      {"\x06"
       "\\",
       "Deutsch"},
      {"\x06"
       "'",
       "Unknown"},
      {"\x06"
       "!",
       "Z"},
      {"\x06"
       "*",
       "2"},
      {"\x06"
       "+",
       "0"},
      {"\x06"
       ")",
       ""},  // group 0: no record
      {"\x06"
       "#",
       ""},  // no group file
      {"\x06"
       "9",
       ""},  // not in the table: swallowed
      {"\x0B"
       "1",
       "12"},
      {"\x0B"
       "2",
       "5"},
      {"\x0B"
       "A",
       "12345"},
      {"\x0B"
       "B",
       "Ann Lee"},
      {"\x0B"
       "F",
       "2"},
      {"\x0B"
       "M",
       "33"},
      {"\x0B"
       "C",
       "0"},  // no MsgInfo.Bbs
      {"\x0B"
       "H",
       "0"},  // no Users.Bbs
      {"\x0B"
       "G",
       "Thursday"},
      {"\x0B"
       "S",
       "Thu"},
      {"\x0B"
       "I",
       "10:00"},
      {"\x0B"
       "J",
       std::string(texts::FormatDate("12-21-95", 0))},
      {"\x0B"
       "N",
       "00"},
      {"\x0B"
       "O",
       "42"},
      {"\x0B"
       "P",
       "00"},
      {"\x0B"
       "R",
       "2400"},
      {"\x0B"
       "V",
       "23:30"},
      {"\x0B"
       "W",
       "03"},
      {"\x0B"
       "Z",
       ""},
      {"\x0B]"
       "489",
       "Nobody"},
      {"\x1A", ""},
  };
  // All cases run on the same door, one after another, so a code that stayed open would swallow
  // the start of the next case and fail that one as well.
  for (const auto& c : cases) EXPECT_EQ(Shown(c.in), c.shown) << c.in;
}

// With no blank to cut at, the whole name counts as the first name.
TEST_F(ControlCodeTest, FirstNameOfAOneWordName) {
  User().set(UserRecord::name, "Cher");
  EXPECT_EQ(Shown("\x06W"), "Cher");
}

// The name holds a clear-screen code, a node number code and an AVATAR colour command. Each must
// reach the caller byte for byte, and the full stop after the code shows that ordinary text
// carries on behind the value.
TEST_F(ControlCodeTest, AValueIsSentAsItIsAndNeverInterpretedAgain) {
  User().set(UserRecord::name, "`S:\x0BW\x16\x01\x1F!");
  EXPECT_EQ(Shown("\x06"
                  "A."),
            "`S:\x0BW\x16\x01\x1F!.");
  // The control bytes land in the cells as characters, and the row was not cleared.
  EXPECT_EQ(RowTrimmed(1), "`S:\x0BW\x16\x01\x1F!.");
  // It would be 0x1F if the AVATAR command inside the name had been carried out.
  EXPECT_EQ(platform::Screen.TextAttr, 0x07);
}

TEST_F(ControlCodeTest, MessageBaseAndUserFileCounts) {
  state::Config.bbsConfig.set(state::BbsConfig::msgBasePath, door_.bbs.Dos());
  // The s suffix keeps the zero bytes; as an ordinary literal the string would end at the first of
  // them and the file would hold a single byte.
  door_.bbs.WriteText("MSGINFO.BBS", "\x01\x00\xC8\x00\x96\x00"s);
  door_.bbs.WriteUsers({{.name = "A"}, {.name = "B"}, {.name = "C"}});
  // The blanks between the codes are plain text and keep the four numbers apart; the last one, 3,
  // is the number of users just written.
  EXPECT_EQ(Shown("\x0B"
                  "C \x0B"
                  "D \x0B"
                  "E \x0B"
                  "H"),
            "150 1 200 3");
}

TEST_F(ControlCodeTest, GroupNamesFromTheGroupFiles) {
  state::GroupRecord first, second;
  first.set(state::GroupRecord::groupName, "General");
  second.set(state::GroupRecord::groupName, "Games");
  door_.bbs.WriteRecords("FGROUPS.RA", std::vector{first, second});
  door_.bbs.WriteRecords("MGROUPS.RA", std::vector{first});
  // The fixture's file group is 2, which picks the second record.
  EXPECT_EQ(Shown("\x06#"), "Games");
  EXPECT_EQ(Shown("\x06)"), "");  // group 0
  User().set(UserRecord::msgGroup, std::uint16_t{2});
  EXPECT_EQ(Shown("\x06)"), "");  // beyond the end
  User().set(UserRecord::msgGroup, std::uint16_t{1});
  EXPECT_EQ(Shown("\x06)"), "General");
}

// The first digit after the bracket is the background and the second the foreground, in hex and in
// either case: 1f gives 0x1F. Only the difference from 0x07 is sent, so bold and blue background
// without a foreground colour.
TEST_F(ControlCodeTest, ColourCodeSetsTheAttributeWhateverTheEmulation) {
  EXPECT_EQ(Shown("\x0B[1f*"), "\x1b[1;44m*");
  EXPECT_EQ(test_support::RowAttributes(1, 1, 1), "1F");

  // Switches the same door over in mid-test, so the cells and the last sent attribute from the
  // ANSI part are still there.
  OutputDoor::SetEmulation(Kind::Plain);
  EXPECT_EQ(Shown("\x0B[4e*"), "*");
  EXPECT_EQ(test_support::RowAttributes(1, 2, 2), "4E");
  // Still the colour of the ANSI part: nothing was sent for 0x4E, so the record of what the caller
  // has must not move.
  EXPECT_EQ(Emulation.SentAttr, 0x1F);
}

TEST_F(ControlCodeTest, ClearToEndOfLineCode) {
  test_support::PaintScreen(std::string(20, '#'));
  // Clearing from column 6 leaves five of the twenty marks, and the x then takes the sixth cell.
  platform::GotoXY(6, 1);
  EXPECT_EQ(Shown("\x0B\\"
                  "x"),
            "\x1b[Kx");
  EXPECT_EQ(RowTrimmed(1), "#####x");
}

// The line must stay up, which the port's DTR signal shows.
TEST_F(ControlCodeTest, HangUpCodeDoesNothingOnALocalCall) {
  state::Door.LocalMode = true;
  Shown("\x0Bx");
  EXPECT_TRUE(door_.port.dtr);
}

// The fixture does not allow text commands, so only the Ctrl-X is swallowed, and the command with
// its closing bar appears as ordinary text.
TEST_F(ControlCodeTest, CommandLinesNeedTheConfigurationsPermission) {
  Write(
      "\x18"
      "anything|shown");
  EXPECT_EQ(door_.Sent(), "anything|shown");
}

TEST_F(ControlCodeTest, AnUnfinishedCodeKeepsTheInterpreterBusyUntilItEnds) {
  // Without this permission Ctrl-X opens nothing, and the command line case would find the
  // interpreter idle.
  state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, true);
  struct Case {
    const char* what;
    std::string opening;
    std::string rest;  // empty: the code is forgotten instead
  };
  // clang-format off
  const Case cases[] = {
      {"backtick code", "`F1", "5:"},   {"Ctrl-F value", "\x06", "A"},
      {"Ctrl-K value", "\x0B", "W"},    {"colour code", "\x0B[1", "F"},
      {"text number", "\x0B]00", "1"}, {"file name", "\x0B!NEWS", ""},
      {"command line", "\x18RUN ME", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Stops the test at once if a code is still open, because every later case would then start
    // inside it.
    ASSERT_TRUE(CodesIdle()) << c.what;
    Write(c.opening);
    EXPECT_FALSE(CodesIdle()) << c.what;
    // While a code is open, the device must not take bytes into a plain run past the interpreter.
    EXPECT_FALSE(PassesUnchanged('`')) << c.what;
    if (c.rest.empty()) {
      // The file name and the command line are dropped instead of completed, as completing them
      // would go on to act on the name or the command.
      ForgetUnfinishedCommand();
    } else {
      Write(c.rest);
    }
    EXPECT_TRUE(CodesIdle()) << c.what;
  }
  // Fetches and discards the output of the cases, so that the check below sees the bar alone.
  door_.Sent();
  Write("|");  // a forgotten command line is not completed by later text
  EXPECT_EQ(door_.Sent(), "|");
}

// Measuring stops at the line end, so "more" is not counted. Colour and cursor codes add nothing,
// even a column code that would jump ahead, while value codes count with their expanded text: 3 +
// 5 + 2 = 10 for the name and node case.
TEST_F(ControlCodeTest, VisibleWidthCountsWhatALineShows) {
  // clang-format off
  const std::pair<std::string, std::size_t> cases[] = {
      {"`C:Hello\r\nmore", 5},
      {"`F15:ab`x10:cd", 4},
      {"``", 0},  // a backtick code of nothing takes no room either
      {"\x06W and \x0BW", 10},  // "Ann", " and ", "03"... the first name and the node
      {"\x0BXgone", 4},           // an acting code measures as nothing and does not act
  };
  // clang-format on
  User().set(UserRecord::name, "Ann Lee");
  for (const auto& [text, width] : cases) EXPECT_EQ(VisibleWidth(text), width) << text;
  // The hang-up code was among the texts measured, and the line is still up.
  EXPECT_TRUE(door_.port.dtr);
  // Measuring must leave no code open, or the next real write would be taken as its continuation.
  EXPECT_TRUE(CodesIdle());
}

}  // namespace
}  // namespace tolven::output
