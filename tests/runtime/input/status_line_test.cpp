/*
 * Checks the status line on rows 24 and 25: what each page shows, in which columns and colours,
 * and how selecting a page affects the window and the cursor. The fixture fills the drop file, the
 * configuration and the paging file with known values, then a test changes some of them, calls
 * ShowStatusPage and reads the two rows back from the screen. Pages 1 to 9 keep the program's
 * window at 23 rows, while page 10 gives it all 25. CallerAge, whose result appears on page 2, has
 * its own table of dates.
 */
#include "runtime/input/status_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/console/console.h"
#include "runtime/texts/language.h"
#include "tests/runtime/input/door_run.h"
#include "tests/support/screen_text.h"

namespace tolven::input {
namespace {

using state::BbsConfig;
using state::Config;
using state::Drop;
using state::ExitInfo;
using state::ModemConfig;
using state::UserRecord;
using test_support::Call;
using test_support::DoorRun;
using test_support::RowText;

// An 80-column line with each text placed at its column (from 1).
std::string Columns(std::initializer_list<std::pair<int, std::string_view>> parts) {
  // Text that runs past column 80 makes the string longer, and the final cut brings it back to one
  // row. Where parts overlap, the later one wins.
  std::string line(80, ' ');
  for (const auto& [column, text] : parts) line.replace(column - 1, text.size(), text);
  return line.substr(0, 80);
}

// Used for attribute strings, which take two hex digits per column: 70 repeated 80 times describes
// one whole row.
std::string Repeat(std::string_view s, int n) {
  std::string result;
  for (int i = 0; i < n; ++i) result += s;
  return result;
}

class StatusLineTest : public ::testing::Test {
 protected:
  StatusLineTest() {
    // Foreground 0 on background 7 makes attribute 0x70, the 70 that the tests expect in the
    // status rows.
    Config.bbsConfig.set(BbsConfig::statusFore, std::uint8_t{0});
    Config.bbsConfig.set(BbsConfig::statusBack, std::uint8_t{7});
    door_.bbs.WriteText("PAGESTAT.RA", "2\r\n");  // paging off
    FillDropFile();
  }

  // Called again between the cases of PageOneVariants to undo their changes. It does not touch
  // emsiCall or ripMode, so those stay as a case left them. The caller's name, place, handle and
  // security level are not set here either.
  static void FillDropFile() {
    auto& e = Drop.exitInfo;
    auto u = e.User();
    e.set(ExitInfo::baud, std::uint16_t{2400});
    e.set(ExitInfo::totalCalls, 12345);
    e.set(ExitInfo::lastCaller, "Ann Lee");
    e.set(ExitInfo::eventStatus, std::uint8_t{1});
    e.set(ExitInfo::eventTime, "03:30");
    e.set(ExitInfo::eventErrorlevel, std::uint8_t{99});
    e.set(ExitInfo::timeLeft, std::uint16_t{45});
    e.set(ExitInfo::errorFreeConnect, true);
    e.set(ExitInfo::sysopNext, true);
    e.set(ExitInfo::emsiSoftware, "Terminate 4.00");
    e.set(ExitInfo::emsiRequests, "HOLD,PUP");
    u.set(UserRecord::voicePhone, "555-1234");
    u.set(UserRecord::dataPhone, "555-9876");
    u.set(UserRecord::lastTime, "09:15");
    u.set(UserRecord::lastDate, "12-01-95");
    u.set(UserRecord::firstDate, "01-15-90");
    u.set(UserRecord::birthDate, "07-04-70");
    u.set(UserRecord::calls, 42);
    u.set(UserRecord::uploads, 3);
    u.set(UserRecord::uploadsKB, 120);
    u.set(UserRecord::downloads, 17);
    u.set(UserRecord::downloadsKB, 2048);
    // Flags are shown lowest bit first: 0x01 gives X-------, 0x80 gives -------X and 0x05 gives
    // X-X-----.
    u.set(UserRecord::flagsA, std::uint8_t{0x01});
    u.set(UserRecord::flagsB, std::uint8_t{0x80});
    u.set(UserRecord::flagsC, std::uint8_t{0xFF});
    u.set(UserRecord::flagsD, std::uint8_t{0x05});
    // The blanks at both ends must be gone on page 4, where the comment follows its label after a
    // single space.
    u.set(UserRecord::comment, "  likes chess  ");
    u.set(UserRecord::msgsPosted, std::uint16_t{77});
    u.set(UserRecord::lastRead, 1234);
    u.set(UserRecord::group, std::uint16_t{5});
    u.set(UserRecord::credit, 250);
    Config.modemConfig.set(ModemConfig::errorFreeSuffix, "ARQ/V42");
    Drop.AnsiMode = true;
    Drop.AvatarMode = true;
    state::Door.NodeNumber = 3;
    texts::Language.LanguageName = "English";
  }

  static std::pair<std::string, std::string> Page(std::uint8_t p) {
    // A forced redraw is needed because asking for the page already on show would draw nothing,
    // and a changed value would not appear.
    ShowStatusPage(p, PageRedraw::Always);
    return {RowText(24), RowText(25)};
  }

  DoorRun door_{Call::Remote};
};

TEST_F(StatusLineTest, PagesShowTheCallersDetailsInTheirColumns) {
  SetDoorTitle("Tolven last callers", "by the sysop");
  // clang-format off
  const std::pair<std::string, std::string> expected[] = {
      {Columns({{1, "John Smith of Springfield at 2400/ARQ/V42 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 3]"}}),
       Columns({{1, "Security: 100   Time: 45 mins"}, {39, "[SN]"}, {44, "[ANSI]"}, {51, "[AVT]"}, {70, "[F9]=Help"}})},
      {Columns({{1, "Voice#: 555-1234"}, {23, "Last Call    : 09:15 on 01-Dec-95  First Call : 15-Jan-90"}}),
       Columns({{1, "Data #: 555-9876"}, {23, "Times Called : 42"}, {48, "Age : 25"}, {59, "Birthdate : 04-Jul-70"}})},
      {Columns({{1, "UpLoads: 120k, 3 files"}, {33, "Downloads: 2048k, 17 files"}}),
       Columns({{1, "Flags: (A):X-------  (B):-------X  (C):XXXXXXXX  (D):X-X-----"}})},
      {Columns({{1, "Last Caller: Ann Lee    Total System Calls : 12345"}, {68, "[Time:10:00]"}}),
       Columns({{1, "Next Event: 03:30, errlvl: 99, Com: likes chess"}})},
      {Columns({{1, "Msgs posted    : 77"}, {30, "Highread : 1234"}, {59, "English"}, {68, "Group : 5"}}),
       Columns({{1, "Netmail credit : 250"}, {30, "Handle   : Johnny"}})},
      {Columns({{1, "Tolven last callers"}}), Columns({{1, "by the sysop"}})},
      {Columns({{1, "EMSI software : Terminate 4.00"}}),
       Columns({{1, "EMSI requests : HOLD,PUP"}, {59, "[ERROR-FREE]"}})},
      {Columns({}), Columns({})},
      {Columns({{1, "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS"}}),
       Columns({{1, "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats"}})},
  };
  // clang-format on
  for (std::uint8_t p = 1; p <= 9; ++p) {
    EXPECT_EQ(Page(p), expected[p - 1]) << "page " << int(p);
    // Page 8 has no text but is still painted in the status colours, unlike page 10.
    EXPECT_EQ(test_support::RowAttributes(24), Repeat("70", 80)) << "page " << int(p);
    EXPECT_EQ(test_support::RowAttributes(25), Repeat("70", 80)) << "page " << int(p);
  }
}

TEST_F(StatusLineTest, PageOneVariants) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    // An empty line means that the case does not compare that row.
    std::string lineA, lineB;
  };
  auto& e = Drop.exitInfo;
  // clang-format off
  const Case cases[] = {
      {"suffix with its own slash", [] { Config.modemConfig.set(ModemConfig::errorFreeSuffix, "/ARQ/V42"); },
       Columns({{1, "John Smith of Springfield at 2400/ARQ/V42 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 3]"}}), {}},
      {"local call, no error-free connect, paging on",
       [&] {
         e.set(ExitInfo::baud, std::uint16_t{0});
         e.set(ExitInfo::errorFreeConnect, false);
         door_.bbs.WriteText("PAGESTAT.RA", "3\r\n");
       },
       Columns({{1, "John Smith of Springfield at 0 bps"}, {59, "[PAGE ON]"}, {70, "[Line: 3]"}}), {}},
      {"EMSI call", [&] { e.set(ExitInfo::emsiCall, true); },
       Columns({{1, "John Smith of Springfield at 2400/ARQ/V42 bps"}, {52, "[EMSI]"}, {59, "[PAGE OFF]"}, {70, "[Line: 3]"}}),
       {}},
      {"RIP caller without sysop next",
       [&] {
         e.set(ExitInfo::ripMode, true);
         e.set(ExitInfo::sysopNext, false);
       },
       {}, Columns({{1, "Security: 100   Time: 45 mins"}, {44, "[RIP]"}, {70, "[F9]=Help"}})},
  };
  // clang-format on
  for (const Case& c : cases) {
    FillDropFile();
    door_.bbs.WriteText("PAGESTAT.RA", "2\r\n");
    Config.modemConfig.set(ModemConfig::errorFreeSuffix, "ARQ/V42");
    // Runs after the reset, so a case states just its difference from the common data. The
    // emsiCall set by the third case is still on in the fourth, which compares row 25 alone; a
    // case added after it starts with both emsiCall and ripMode set.
    c.setUp();
    const auto [a, b] = Page(1);
    if (!c.lineA.empty()) {
      EXPECT_EQ(a, c.lineA) << c.what;
    }
    if (!c.lineB.empty()) {
      EXPECT_EQ(b, c.lineB) << c.what;
    }
  }
}

TEST_F(StatusLineTest, LongValuesPushTheFollowingPartsRightAndAreCutAtColumn80) {
  Drop.exitInfo.User().set(UserRecord::location, "A Very Long Place Name Abc");
  Drop.exitInfo.User().set(UserRecord::name, "Bartholomew Aloysius Fitzgerald");
  // The name takes 31 columns, the word "of" with its blanks 4, and the first 22 letters and
  // blanks of the place reach column 57, so "Abc" and the whole speed part fall away.
  const auto [a, b] = Page(1);
  // The speed part is cut at 57 before the paging marker; the line ends at column 80.
  EXPECT_EQ(a, Columns({{1, "Bartholomew Aloysius Fitzgerald of A Very Long Place Name"},
                        {59, "[PAGE OFF]"},
                        {70, "[Line: 3]"}}));

  const std::string comment(60, 'c');
  Drop.exitInfo.User().set(UserRecord::comment, comment);
  // The text before the comment is 36 columns wide, which leaves room for 44 of its 60 letters up
  // to column 80.
  EXPECT_EQ(Page(4).second, "Next Event: 03:30, errlvl: 99, Com: " + comment.substr(0, 44));
}

TEST_F(StatusLineTest, WantsChatMarkerBlinksInTheWindowColours) {
  Config.bbsConfig.set(BbsConfig::windowFore, std::uint8_t{15});
  Config.bbsConfig.set(BbsConfig::windowBack, std::uint8_t{4});
  Drop.exitInfo.set(ExitInfo::wantsChat, true);
  Page(1);
  EXPECT_EQ(RowText(25).substr(56, 12), "[WANTS CHAT]");
  // Background 4 and foreground 15 make 0x4F, and the blink bit 0x80 turns it into 0xCF. Column 56
  // keeps 0x70, so the change starts exactly at the bracket.
  EXPECT_EQ(test_support::RowAttributes(25, 57, 68), Repeat("CF", 12));
  EXPECT_EQ(test_support::RowAttributes(25, 56, 56), "70");
}

TEST_F(StatusLineTest, SelectingTheShownPageDrawsNothingUnlessForced) {
  Page(1);
  // The 23 line feeds lead to row 24, whose # signs stand until something draws over them.
  test_support::PaintScreen(std::string(23, '\n') + std::string(80, '#'));
  ShowStatusPage(1);
  EXPECT_EQ(RowText(24), std::string(80, '#'));
  ShowStatusPage(1, PageRedraw::Always);
  EXPECT_EQ(RowText(24).substr(0, 10), "John Smith");
  EXPECT_EQ(Drop.exitInfo.get(ExitInfo::statusPage), 1);
}

TEST_F(StatusLineTest, PageTenBlanksTheStatusRowsAndGivesThemBack) {
  Page(3);
  EXPECT_EQ(platform::Screen.windowBottom, 23);
  // Page 10 hands both rows to the program: they are blanked in plain 0x07 and the window grows
  // from 23 to 25 rows.
  ShowStatusPage(10);
  EXPECT_EQ(RowText(24), std::string(80, ' '));
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(test_support::RowAttributes(24), Repeat("07", 80));
  EXPECT_EQ(test_support::RowAttributes(25), Repeat("07", 80));
  EXPECT_EQ(platform::Screen.windowBottom, 25);

  // Page 10 again with a forced redraw draws nothing but still gives the full screen.
  test_support::PaintScreen(std::string(24, '\n') + "kept");
  // The window is made small by hand, so the 25 found afterwards comes from the call, while the
  // word left on row 25 shows that nothing was blanked.
  platform::Window(1, 1, 80, 23);
  ShowStatusPage(10, PageRedraw::Always);
  EXPECT_EQ(test_support::RowTrimmed(25), "kept");
  EXPECT_EQ(platform::Screen.windowBottom, 25);
}

TEST_F(StatusLineTest, CursorBelowTheWindowMovesUpToRow23InItsColumn) {
  // Under page 10 the cursor may stand on a row that the next page needs. Page 2 takes rows 24 and
  // 25 and must lift it out; the program's own colour 0x4F has to survive the drawing in status
  // colours.
  ShowStatusPage(10);
  platform::GotoXY(17, 25);
  platform::SetTextAttr(0x4F);
  ShowStatusPage(2);
  EXPECT_EQ(platform::Screen.cursorColumn, 17);
  EXPECT_EQ(platform::Screen.cursorRow, 23);
  EXPECT_EQ(platform::Screen.windowBottom, 23);
  EXPECT_EQ(platform::Screen.TextAttr, 0x4F);
}

TEST_F(StatusLineTest, ValuesOutsideOneToTwentyAreIgnored) {
  Page(2);
  // 0 and 21 lie just outside the range at either end; page 2 stays the stored one.
  for (std::uint8_t p : {0, 21, 200}) {
    ShowStatusPage(p);
    EXPECT_EQ(Drop.exitInfo.get(ExitInfo::statusPage), 2) << int(p);
  }
}

// Age is the difference in years, less one until the birthday: for 07-04-70 it is 24 on 3 July
// 1995 and 25 a day later. A two-digit year below the current one belongs to the current century,
// otherwise to the previous: in 2026, 25 means 2025 but 26 means 1926, hence 100. Months or days
// out of range give 0, but a day up to 31 is not checked against its month, so 02-30-70 still
// counts.
TEST(CallerAgeTest, WholeYearsFromTheBirthDate) {
  DoorRun door(Call::Local);
  struct Case {
    int year, month, day;
    const char* birthDate;
    // 0 stands both for a child under one year, as with 12-31-25 on 1 January 2026, and for a date
    // that cannot be read.
    int age;
  };
  // clang-format off
  const Case cases[] = {
      {1995, 12, 21, "07-04-70", 25}, {1995, 7, 4, "07-04-70", 25},  {1995, 7, 3, "07-04-70", 24},
      {1995, 6, 30, "07-04-70", 24},  {1995, 3, 1, "02-30-70", 25},  {1995, 12, 21, "13-04-70", 0},
      {1995, 12, 21, "00-04-70", 0},  {1995, 12, 21, "07-32-70", 0}, {1995, 12, 21, "", 0},
      {1995, 12, 21, "07-31-70", 25}, {1995, 12, 21, "12-04-70", 25}, {1995, 12, 21, "07-00-70", 0},
      {1995, 12, 21, "xx-yy-zz", 0},  {2026, 1, 1, "13-17-60", 0},
      // Two digits not below the current year's are a birth in the previous century.
      {2026, 5, 17, "05-17-60", 66},  {2026, 5, 16, "05-17-60", 65}, {2026, 12, 31, "05-17-60", 66},
      {2026, 5, 17, "05-17-26", 100}, {2026, 5, 16, "05-17-26", 99}, {2005, 12, 21, "07-04-70", 35},
      {1995, 12, 21, "07-04-95", 100},
      // Births from 2000 on.
      {2026, 3, 10, "03-10-05", 21},  {2026, 3, 9, "03-10-05", 20},  {2026, 1, 1, "01-01-00", 26},
      {2026, 1, 1, "12-31-25", 0},
      // A year that is no number is an unreadable date, not the year 2000.
      {2026, 5, 17, "05-17-xx", 0},   {2026, 5, 17, "05-17-  ", 0},  {2026, 5, 17, "05-17-", 0},
      {2026, 5, 17, "05-17-0x", 0},   {2026, 5, 17, "05-1x-00", 0},  {2026, 5, 17, "x5-17-00", 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    platform::LocalDateTime today;
    today.year = c.year, today.month = c.month, today.day = c.day;
    door.clock.Set(today);
    Drop.exitInfo.User().set(UserRecord::birthDate, c.birthDate);
    EXPECT_EQ(CallerAge(), c.age) << c.birthDate << " on " << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace tolven::input
