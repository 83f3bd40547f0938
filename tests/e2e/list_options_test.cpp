// The list's options as a sysop sets them in the door's settings file: the door runs beside a
// board with its control file, the caller on a socket pair, and the screens it shows are
// read from the local screen dump.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/board_drop_files.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::DoorResult;
using test_support::LoggedCall;

// ANSI colour codes: bright cyan for the highlighted numbers, then a reset to plain cyan. They
// occur only in the raw bytes sent to the caller; the expected texts for the screen dump are
// written without them.
constexpr std::string_view kHigh = "\x1b[1;36m";
constexpr std::string_view kNormal = "\x1b[0;36m";
// The tail of the prompt that closes the statistics screen. Tests wait for it before asking for a
// dump, so that the lines above it have been sent by then.
constexpr std::string_view kStatisticsWait = "] to Continue.";

// Builds the page line exactly as the caller receives it, colour codes and line end included,
// because it is searched for in the raw stream and not in the dump. The string_view constants are
// wrapped in std::string, as the two types have no operator+ between them.
std::string PageMarker(int page, int of) {
  return " Page " + std::string(kHigh) + std::to_string(page) + std::string(kNormal) + " of " + std::string(kHigh) +
         std::to_string(of) + " \r\n";
}

// Row `row` (from 1) of a screen dump without its trailing blanks.
std::string Row(const std::string& screen, int row) {
  // Steps over row - 1 newlines to find the start of the row. A row beyond the end of the dump
  // comes back as an empty string, so to the tests it looks the same as a blank row.
  std::size_t at = 0;
  for (int i = 1; i < row && at != std::string::npos; ++i) {
    at = screen.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  // On a last row without a newline, find gives npos and substr cuts the oversized count to what
  // is left.
  std::string text = screen.substr(at, screen.find('\n', at) - at);
  // For a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The list rows 9 to 20 that hold a line.
std::vector<std::string> ListRows(const std::string& screen) {
  // Blank rows are left out, so the result tells the order of the lines but not the screen row
  // each one stood on. The range has room for 12 lines, which is one full page of the list.
  std::vector<std::string> rows;
  for (int row = 9; row <= 20; ++row) {
    if (std::string text = Row(screen, row); !text.empty()) rows.push_back(text);
  }
  return rows;
}

// A list row from its values at the list's columns 2, 7, 29, 51, 58, 65 and 72.
std::string Line(std::string_view node, std::string_view name, std::string_view city, std::string_view on,
                 std::string_view off, std::string_view speed, std::string_view label) {
  // Each piece is placed by padding the row to one character before its column: after node "1" at
  // column 2 the row is 2 long, is padded to 6, and the name starts at column 7. A piece that runs
  // into the next column is cut there by the same resize.
  std::string row;
  const std::pair<int, std::string_view> pieces[] = {{2, node}, {7, name},   {29, city}, {51, on},
                                                     {58, off}, {65, speed}, {72, label}};
  for (const auto& [column, text] : pieces) {
    row.resize(static_cast<std::size_t>(column - 1), ' ');
    row += text;
  }
  // Trims just as Row does, so a line with an empty label or log-off time compares equal to the
  // row read from the screen.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// A log entry with times of day but no date, which is why the tests about today's calls depend on
// the clock. The city is the same for each call, and the users written in SetUp have no location,
// so the "Oslo" expected in the list is the one from the log.
LoggedCall Call(int node, std::string name, std::string on, std::string off, int speed = 14400, int callCount = 10) {
  return {.line = node,
          .name = std::move(name),
          .city = "Oslo",
          .speed = speed,
          .callCount = callCount,
          .logOn = std::move(on),
          .logOff = std::move(off),
          .attributes = 0};
}

// A time zone in which it is now between 12:00 and 12:59, so that a log of calls up to 11:59
// is today's and one of calls from 13:00 on is yesterday's, whenever the test runs.
int HoursToNoon() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Ranges from 12 at hour 0 to -11 at hour 23. At 03:10 UTC it gives 9 and a local time of 12:10;
  // at 20:35 it gives -8 and 12:35. The local date is therefore the same as the UTC date.
  return 12 - utc.tm_hour;
}
std::string NoonTimeZone() {
  const int ahead = HoursToNoon();  // local = UTC + ahead; POSIX writes the offset negated
  // Sign and amount are written separately so that the number carries no minus of its own: 9 hours
  // ahead gives "TOLVEN-9", 8 hours behind gives "TOLVEN+8".
  return "TOLVEN" + std::string(ahead > 0 ? "-" : "+") + std::to_string(ahead > 0 ? ahead : -ahead);
}
// Today's day number (days since 1970-01-01) in that time zone, as tolven-record writes it.
long long NoonToday() { return (static_cast<long long>(std::time(nullptr)) + HoursToNoon() * 3600LL) / 86400; }

// Each test gets a freshly installed board and follows the same order: write the call log and the
// settings, start the door, wait for the first page, compare rows of the dump, then end the door.
// The log and settings have to be in place before the door starts, since the checks look at its
// first screen.
class ListOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::InstallListDoor(bbs_);
    // The last four entries pair a label with a security level. The users below sit exactly on
    // these levels, so Ann Lee is listed as Member, Bob Marsh as Visitor and Cody Co as CoSysop. A
    // caller without a user record, such as Dee Dot, gets an empty label.
    bbs_.WriteControlFile({bbs_.DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Visitor_10", "Member_50",
                           "CoSysop_200", "Sysop_255"});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                     {.name = "Bob Marsh", .handle = "Bobby", .security = 10, .location = ""},
                     {.name = "Cody Co", .handle = "Cody", .security = 200, .location = ""},
                     {.name = "Sysop Sam", .handle = "Sam", .security = 255, .location = ""},
                     {.name = "Sysop Two", .handle = "Two", .security = 255, .location = ""}});
  }

  // Call this before the door is started. The text is written as given, so line numbers in the
  // door's messages count from the first line of this string.
  void Settings(const std::string& lines) { bbs_.WriteText("DOOR.CFG", lines); }

  // RA points the door at the fixture's board, and TZ puts its clock in the noon hour, so that its
  // idea of today agrees with the times in the call logs and with NoonToday.
  DoorProcessOptions Door(std::vector<std::string> args = {}) {
    return {.program = bbs_.Path("tolven"),
            .args = std::move(args),
            .workingDir = bbs_.Dir(),
            .env = {{"RA", bbs_.Dos()}, {"TZ", NoonTimeZone()}}};
  }

  // The first page's screen (page 1 of `pages`); the door is left running.
  static std::string FirstPage(DoorProcess& door, int pages) {
    // The page line has to arrive before the dump is requested, or the dump could show a
    // half-drawn screen. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value; on a timeout the text received so far is printed and the dump is still taken.
    EXPECT_TRUE(door.WaitForCallerText(PageMarker(1, pages))) << door.CallerReceived();
    return door.RequestScreenDump();
  }

  static void Quit(DoorProcess& door) {
    // Works from the list. A test that has opened the statistics sends a return first to leave
    // them.
    door.Send("q");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }

  // Owned by the fixture object, which googletest creates anew for each test, so no test sees
  // another's log or settings.
  BbsFixture bbs_;
};

// Level 255 takes out Sysop Two and Sysop Sam, level 200 takes out Cody Co, and the name takes out
// Invisible Ike, who has no user record and so no level to match. Three of seven calls remain, and
// the headline counts those three. "Nobody Else" shows that a name without calls does no harm.
TEST_F(ListOptions, HideTheCallsOfSecurityLevelsAndOfNames) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10"), Call(2, "Sysop Two", "08:05", "08:15"),
                     Call(1, "Bob Marsh", "08:20", "08:30"), Call(3, "Cody Co", "08:40", "08:45"),
                     Call(2, "Invisible Ike", "09:00", "09:05"), Call(1, "Sysop Sam", "09:10", "09:20"),
                     Call(4, "Dee Dot", "09:30", "09:40")});
  Settings("list_hide_levels = 255, 200\nlist_hide_names = Invisible Ike, Nobody Else\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "       Last 3 Callers at Fixture BBS");
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("1", "Ann Lee", "Oslo", "08:00", "08:10", "14400", "Member"),
                                Line("1", "Bob Marsh", "Oslo", "08:20", "08:30", "14400", "Visitor"),
                                Line("4", "Dee Dot", "Oslo", "09:30", "09:40", "14400", ""),
                            }))
      << page;
  Quit(door);
}

// Ann's first three calls fold into one line although they came in on nodes 1, 2 and 1. Only the
// third has speed 2400 and log-off 08:50, so these values prove that the last call supplies them.
// Bob's call ends the run, so Ann's later call gets a line of its own without a count.
TEST_F(ListOptions, OneLineForACallersCallsInARow) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10"), Call(2, "Ann Lee", "08:20", "08:30"),
                     Call(1, "Ann Lee", "08:40", "08:50", 2400), Call(3, "Bob Marsh", "09:00", "09:10"),
                     Call(1, "Ann Lee", "09:20", "09:30")});
  Settings("list_collapse_repeats = yes\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  // The row counts calls; the line shows the first log-on, the last call's node, log-off and speed.
  EXPECT_EQ(Row(page, 5), "       Last 5 Callers at Fixture BBS");
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("1", "Ann Lee (3)", "Oslo", "08:00", "08:50", "2400", "Member"),
                                Line("3", "Bob Marsh", "Oslo", "09:00", "09:10", "14400", "Visitor"),
                                Line("1", "Ann Lee", "Oslo", "09:20", "09:30", "14400", "Member"),
                            }))
      << page;
  Quit(door);
}

// With times only, the day change has to be found from the log-off times: they rise to 23:40 and
// then fall to 00:20, which is where today begins. Ann's call therefore counts as today's although
// she logged on at 23:50 the evening before.
TEST_F(ListOptions, OnlyTodaysCalls) {
  // In order of log-off: yesterday afternoon and evening, a call that ended past midnight, today.
  bbs_.WriteCallLog({Call(1, "Bob Marsh", "14:00", "14:30"), Call(2, "Cody Co", "23:10", "23:40"),
                     Call(1, "Ann Lee", "23:50", "00:20"), Call(3, "Dee Dot", "08:00", "08:30"),
                     Call(1, "Bob Marsh", "11:00", "11:30")});
  Settings("list_today_only = yes\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "       Last 3 Callers at Fixture BBS");
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("1", "Ann Lee", "Oslo", "23:50", "00:20", "14400", "Member"),
                                Line("3", "Dee Dot", "Oslo", "08:00", "08:30", "14400", ""),
                                Line("1", "Bob Marsh", "Oslo", "11:00", "11:30", "14400", "Visitor"),
                            }))
      << page;
  // The statistics must count the same three calls as the list, not all five in the log.
  door.Send("s");
  ASSERT_TRUE(door.WaitForCallerText(kStatisticsWait));
  const std::string statistics = door.RequestScreenDump();
  EXPECT_EQ(Row(statistics, 19), "    Number of Calls Today :  3") << statistics;
  door.Send("\r");
  Quit(door);
}

// Here the dates decide, not the times. Bob's 09:30 would pass for today, but his date is
// yesterday's; and the fall from 08:40 to 08:20 between Cody and Ann is no day change, because the
// log is in order of log-on.
TEST_F(ListOptions, TodaysCallsByTheDatesTolvenRecordKeeps) {
  // tolven-record appends calls at log-on, so a call still on the line has no log-off time.
  bbs_.WriteCallLog({Call(1, "Bob Marsh", "09:00", "09:30"), Call(2, "Cody Co", "08:00", "08:40"),
                     Call(1, "Ann Lee", "08:10", "08:20"), Call(3, "Dee Dot", "11:50", "")});
  // Read once, so that the four dates agree with each other. The file holds one day number per
  // line, in the order of the calls in the log.
  const long long today = NoonToday();
  bbs_.WriteText("LASTCALL.DTS", std::to_string(today - 1) + "\n" + std::to_string(today) + "\n" +
                                     std::to_string(today) + "\n" + std::to_string(today) + "\n");
  Settings("list_today_only = yes\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "       Last 3 Callers at Fixture BBS");
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("2", "Cody Co", "Oslo", "08:00", "08:40", "14400", "CoSysop"),
                                Line("1", "Ann Lee", "Oslo", "08:10", "08:20", "14400", "Member"),
                                Line("3", "Dee Dot", "Oslo", "11:50", "", "14400", ""),
                            }))
      << page;
  Quit(door);
}

// Both calls ended later in the day than the local noon hour, so they are yesterday's and nothing
// is left to list. The empty list still shows itself as page 1 of 1, which FirstPage relies on.
TEST_F(ListOptions, NoCallTodayShowsTheNoCallsLine) {
  bbs_.WriteCallLog({Call(1, "Bob Marsh", "14:00", "14:30"), Call(2, "Cody Co", "23:10", "23:40")});
  Settings("list_today_only = yes\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "");  // no headline without calls
  EXPECT_EQ(Row(page, 8), "               No Calls yet ! You`re the first user today !") << page;
  Quit(door);
}

// Of 30 calls the last 14 are numbers 17 to 30. Twelve fit on the first page, 17 to 28, which
// leaves 29 and 30 for the second.
TEST_F(ListOptions, OnlyTheLastNCalls) {
  std::vector<LoggedCall> calls;
  for (int i = 1; i <= 30; ++i) {
    calls.push_back(
        Call(1, "Caller " + std::to_string(i), "10:" + std::string(i < 10 ? "0" : "") + std::to_string(i), "11:00"));
  }
  bbs_.WriteCallLog(calls);
  Settings("list_last_calls = 14\n");
  DoorProcess door(Door());
  std::string page = FirstPage(door, 2);
  EXPECT_EQ(Row(page, 5), "       Last 14 Callers at Fixture BBS");
  std::vector<std::string> rows = ListRows(page);
  // Has to stop the test on failure, since front() on an empty vector is undefined.
  ASSERT_EQ(rows.size(), 12u) << page;
  EXPECT_EQ(rows.front(), Line("1", "Caller 17", "Oslo", "10:17", "11:00", "14400", ""));
  door.Send(">");
  ASSERT_TRUE(door.WaitForCallerText(PageMarker(2, 2)));
  page = door.RequestScreenDump();
  rows = ListRows(page);
  EXPECT_EQ(rows, (std::vector<std::string>{Line("1", "Caller 29", "Oslo", "10:29", "11:00", "14400", ""),
                                            Line("1", "Caller 30", "Oslo", "10:30", "11:00", "14400", "")}))
      << page;
  door.Send(">");  // the last page: the list ends
  // No Quit here: the key above has already ended the door.
  EXPECT_EQ(door.Wait().exitCode, 0);
}

// Speed 0 marks a call without a modem speed. Two of the four calls have it, and the label stands
// for them both in the speed column and in a statistics line of their own, so they are not counted
// under other speeds.
TEST_F(ListOptions, ALabelForCallsWithoutAModemSpeedInTheListAndTheStatistics) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10", 0), Call(2, "Bob Marsh", "08:20", "08:30", 14400),
                     Call(3, "Cody Co", "08:40", "08:50", 0), Call(4, "Dee Dot", "09:00", "09:10", 38400)});
  Settings("list_no_speed_label = Telnet\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("1", "Ann Lee", "Oslo", "08:00", "08:10", "Telnet", "Member"),
                                Line("2", "Bob Marsh", "Oslo", "08:20", "08:30", "14400", "Visitor"),
                                Line("3", "Cody Co", "Oslo", "08:40", "08:50", "Telnet", "CoSysop"),
                                Line("4", "Dee Dot", "Oslo", "09:00", "09:10", "38400", ""),
                            }))
      << page;
  door.Send("s");
  ASSERT_TRUE(door.WaitForCallerText(kStatisticsWait));
  const std::string statistics = door.RequestScreenDump();
  // One call of four is 25 %. The 38400 call has no line of its own and falls under Other Speeds
  // in the next check, while the two calls at speed 0 make up the 50 % under the label.
  EXPECT_EQ(Row(statistics, 9), "    Calls at 9600 : 0 (0 %)                 Calls at 14k4 : 1 (25 %)") << statistics;
  EXPECT_EQ(Row(statistics, 11), "    Calls at 28k8 : 0 (0 %)                 Calls at Other Speeds : 1 (25 %)")
      << statistics;
  EXPECT_EQ(Row(statistics, 12), "    Calls at Telnet : 2 (50 %)") << statistics;
  // The heading keeps its row with the extra label line above it.
  EXPECT_EQ(Row(statistics, 13), "Time Statistics :") << statistics;
  EXPECT_EQ(Row(statistics, 19), "    Number of Calls Today :  4") << statistics;
  door.Send("\r");
  Quit(door);
}

// Checks both ways a bad file is reported: a normal start fails on standard error before the
// caller sees the list, and --check reports the same message on standard output.
TEST_F(ListOptions, ASettingsFileTheDoorCannotUseEndsTheStartNamingTheLine) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10")});
  struct Case {
    std::string file, message;
  };
  const Case cases[] = {
      {"list_collapse_repeats = yes\nlist_last_calls = ten\n",
       "DOOR.CFG: line 2: list_last_calls \"ten\" is not a number of calls from 0 (all) to 1000000"},
      {"# the list\nlist_hide_level = 255\n", "line 2: \"list_hide_level = 255\" is no known name = value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Settings(c.file);
    const DoorResult result = test_support::RunDoorProcess(Door());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.standardError.find(c.message), std::string::npos) << result.standardError;
    // The log holds one call, so a list that was drawn would carry the headline "Last Caller"; its
    // absence shows that the start ended earlier.
    EXPECT_EQ(result.callerReceived.find("Last Caller"), std::string::npos);

    // Runs without a caller, as the check writes its report to standard output.
    const DoorResult check = test_support::RunDoorProcess({.program = bbs_.Path("tolven"),
                                                           .args = {"--check"},
                                                           .workingDir = bbs_.Dir(),
                                                           .env = {{"RA", bbs_.Dos()}},
                                                           .withCaller = false});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_NE(check.standardOutput.find("problem: settings"), std::string::npos) << check.standardOutput;
    EXPECT_NE(check.standardOutput.find(c.message), std::string::npos) << check.standardOutput;
  }
}

// The headline still says Fixture BBS, so board_name in the file is accepted but has no effect
// here, while list_last_calls from the same file does apply. With a single call the headline drops
// the number and the plural.
TEST_F(ListOptions, OnAnRaBoardTheSettingsCONFIGRAGivesMayStandInTheFileAndAreLeftToIt) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10"), Call(2, "Bob Marsh", "08:20", "08:30")});
  Settings("board_name = Not This Board\nlist_last_calls = 1\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "       Last Caller at Fixture BBS");
  EXPECT_EQ(ListRows(page),
            (std::vector<std::string>{Line("2", "Bob Marsh", "Oslo", "08:20", "08:30", "14400", "Visitor")}));
  Quit(door);

  const DoorResult check = test_support::RunDoorProcess({.program = bbs_.Path("tolven"),
                                                         .args = {"--check"},
                                                         .workingDir = bbs_.Dir(),
                                                         .env = {{"RA", bbs_.Dos()}},
                                                         .withCaller = false});
  EXPECT_EQ(check.exitCode, 0) << check.standardOutput;
  // The report names the source of each value, either the file and line or the default. The two
  // spaces after "list_hide_levels =" are where its empty value stands.
  for (const char* part : {"(the list's options)", "list_last_calls = 1 (DOOR.CFG line 2)",
                           "list_hide_levels =  (built-in default)", "list_today_only = no (built-in default)"}) {
    EXPECT_NE(check.standardOutput.find(part), std::string::npos) << part << " in\n" << check.standardOutput;
  }
}

// Counterpart of the test above: without the RA files, board_name from the settings file reaches
// the headline. The limit of 2 drops Ann's call, and Cody's speed of 0 shows the SSH label.
TEST_F(ListOptions, ABoardWithoutRaFilesTakesThemFromTheSameFile) {
  bbs_.WriteCallLog({Call(1, "Ann Lee", "08:00", "08:10", 0), Call(2, "Bob Marsh", "08:20", "08:30"),
                     Call(1, "Cody Co", "08:40", "08:50", 0)});
  // These files have to go before the door starts, since the board installed by SetUp has been
  // given RA's files; DOOR32.SYS then takes their place as the drop file.
  for (const char* ra : {"CONFIG.RA", "EXITINFO.BBS", "DORINFO1.DEF"}) std::remove(bbs_.Path(ra).c_str());
  test_support::WriteLines(bbs_.Path("DOOR32.SYS"), test_support::Door32Lines({.comType = 0, .handle = 0}));
  Settings("board_name = The Board\nlist_last_calls = 2\nlist_no_speed_label = SSH\n");
  DoorProcess door(Door());
  const std::string page = FirstPage(door, 1);
  EXPECT_EQ(Row(page, 5), "       Last 2 Callers at The Board") << page;
  EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                Line("2", "Bob Marsh", "Oslo", "08:20", "08:30", "14400", "Visitor"),
                                Line("1", "Cody Co", "Oslo", "08:40", "08:50", "SSH", "CoSysop"),
                            }))
      << page;
  Quit(door);
}

}  // namespace
}  // namespace tolven
