// The built tolven door as a BBS runs it: installed beside a board with its control file, the
// caller on a socket pair, the local screen dumped while it runs and at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::BoardUser;
using test_support::CallerEntry;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::DoorResult;
using test_support::ExitInfo;
using test_support::LanguageText;
using test_support::LoggedCall;
using test_support::UserRecord;

// The colours of the default control file: 3 (cyan) for text, 11 (bright cyan) for values.
constexpr std::string_view kNormal = "\x1b[0;36m";
// PageMarker and kOf are built from these two sequences, so they match only output drawn with the
// default colours. Tests that write other colours to the control file spell out the expected
// footer themselves.
constexpr std::string_view kHigh = "\x1b[1;36m";
// The tail of "Press [ENTER] to Continue.", the last text of the statistics screen. Once it has
// arrived the rest of that screen has been sent, so counting it counts finished screens.
constexpr std::string_view kStatisticsWait = "] to Continue.";
constexpr std::string_view kStatisticsTitle = "Connect Statistics :";
constexpr std::string_view kGoodbye = "Thanks for using TOLVEN DOOR v0.10a";
// Sent once a page, in its footer's page of pages.
const std::string kOf = std::string(kNormal) + " of " + std::string(kHigh);

// What the caller receives when a page's footer is complete.
std::string PageMarker(int page, int of) {
  // The colour changes are part of the marker because the caller gets them between the words.
  // PageMarker(1, 2) is " Page ", ESC[1;36m, "1", ESC[0;36m, " of ", ESC[1;36m, "2 " and the line
  // end.
  return " Page " + std::string(kHigh) + std::to_string(page) + std::string(kNormal) + " of " + std::string(kHigh) +
         std::to_string(of) + " \r\n";
}

// Counts occurrences that do not overlap, as each search starts behind the last match. `part` must
// not be empty, since the search would then stay where it is and the loop would not end.
int Count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Row `row` (from 1) of a screen dump, 80 characters in UTF-8.
std::string Row(const std::string& screen, int row) {
  std::size_t at = 0;
  for (int i = 1; i < row && at != std::string::npos; ++i) {
    at = screen.find('\n', at);
    // The step past the newline is taken only after a hit: npos + 1 wraps to 0 and would turn a
    // row below the dump into its first row.
    if (at != std::string::npos) ++at;
  }
  // A row below the end of the dump gives an empty string. A last row without a newline is taken
  // to the end, as the length computed from npos is cut down by substr.
  return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
}

std::string TrimRight(std::string s) {
  // For a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole string is
  // erased, which is the wanted result.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// `count` columns of a dump row from column `from` (1-based), counting UTF-8 characters.
std::string Cut(const std::string& row, int from, int count) {
  // The frame characters take three bytes each in the dump, so substr on a framed row would cut at
  // the wrong place. The four dashes and the blank in front of the date, for example, are 5
  // columns but 13 bytes.
  std::string part;
  int column = 0;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(row[i]);
    // The first byte of a UTF-8 character tells its length, and the tests run from the highest
    // range down. "─" starts with 0xE2, which is below 0xF0 but not below 0xE0, so it has three
    // bytes.
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    ++column;
    if (column >= from && column < from + count) part += row.substr(i, length);
    i += length;
  }
  return part;
}

// A row of text from (column, text) pieces in increasing columns, without trailing blanks.
std::string At(std::initializer_list<std::pair<int, std::string_view>> pieces) {
  std::string row;
  for (const auto& [column, text] : pieces) {
    // Pads to just before the piece's column: {2, "2"}, {7, "Ann Lee"} pads to 1, adds "2", pads
    // to 6 and adds the name. A piece must end before the next one starts, because resize would
    // also cut a longer row.
    row.resize(static_cast<std::size_t>(column - 1), ' ');
    row += text;
  }
  return row;
}

// Repeats whole strings, not bytes, so 80 times "─" is 80 columns in 240 bytes. A count of zero
// gives an empty string.
std::string Repeat(std::string_view s, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += s;
  return all;
}

// Today in the caller's date format of the drop file (1: DD-MM-YY).
std::string TodayDayMonthYear() {
  // Uses local time, and the result is 8 characters long, the width the footer check cuts out
  // behind its four dashes and a blank.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d-%m-%y", &local);
  return text;
}

// The defaults describe an ordinary returning caller: 15 minutes online, 2400 baud and 10 calls so
// far. Tests change single fields from there; a callCount of 1 makes the record a first-time
// caller's.
LoggedCall Call(std::string name, int speed = 2400, std::string on = "10:00", std::string off = "10:15") {
  return {.line = 1,
          .name = std::move(name),
          .city = "Springfield",
          .speed = speed,
          .callCount = 10,
          .logOn = std::move(on),
          .logOff = std::move(off),
          .attributes = 0};
}

// Calls "Caller 1" .. "Caller n"; the names listed in `excluded` positions (from 1) are the sysop's.
std::vector<LoggedCall> NumberedCalls(int n, std::vector<int> excluded = {}) {
  // An excluded call keeps its place in the log and the other names keep their numbers.
  // NumberedCalls(13, {5}) holds Caller 1 to 4, the sysop, then Caller 6 to 13, so a name on the
  // screen tells which raw record it came from.
  std::vector<LoggedCall> calls;
  for (int i = 1; i <= n; ++i) {
    const bool isExcluded = std::find(excluded.begin(), excluded.end(), i) != excluded.end();
    calls.push_back(Call(isExcluded ? "Sysop Sam" : "Caller " + std::to_string(i)));
  }
  return calls;
}

// Sets up a board with the door installed, its control file and three users, and drives the door
// over the caller's link. No call log is written here, so a test writes its own before it starts
// the door, then waits for text, sends keys and looks at dumps.
class ListDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::InstallListDoor(bbs_);
    WriteControl();
    // The levels 50, 10 and 255 each have a label in the default control file: Member, Visitor and
    // Sysop. The order matters too, since tests look up entries of the built caller table by their
    // position here.
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                     {.name = "Bob Marsh", .handle = "Bobby", .security = 10, .location = ""},
                     {.name = "Sysop Sam", .handle = "Sam", .security = 255, .location = ""}});
  }

  void WriteControl(std::vector<std::string> labels = {"Visitor_10", "Member_50", "Sysop_255"},
                    std::string nameMode = "N", std::vector<std::string> colours = {"3", "11", "9", "14"}) {
    // The door reads these lines by position: the user file, the name left out of the list, the
    // name mode, the colours of text, values, lines and labels, and then the labels. A label is a
    // name, an underscore and a security level.
    std::vector<std::string> lines = {bbs_.DosPath("USERS.BBS"), "Sysop Sam", nameMode};
    lines.insert(lines.end(), colours.begin(), colours.end());
    lines.insert(lines.end(), labels.begin(), labels.end());
    bbs_.WriteControlFile(lines);
  }

  DoorProcessOptions Door(std::vector<std::string> args = {}) {
    return {
        .program = bbs_.Path("tolven"), .args = std::move(args), .workingDir = bbs_.Dir(), .env = {{"RA", bbs_.Dos()}}};
  }

  // Waits until `text` has reached the caller `count` times in all.
  static bool WaitForCount(DoorProcess& door, std::string_view text, int count) {
    // The count covers everything received since the door started, so a test waiting for a second
    // showing of the same page asks for 2, not 1.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(door.CallerReceived(), text) < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Waiting for text that does not come serves as a short pause of 20 ms, after which the
      // count is taken again. A plain wait for `text` could not tell a second showing from the
      // first.
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    }
    return true;
  }

  // Lets the door run a little (to show that a key did nothing).
  static void Settle(DoorProcess& door) {
    // Gives the door 400 ms in which a wrong reaction to a key would show up in the received bytes
    // or on the screen.
    door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(400));
  }

  // Runs the door, waits for the first page (1 of `pages`) and returns its screen; the door is
  // left running in `door`.
  std::string FirstPage(DoorProcess& door, int pages = 1) {
    // EXPECT is used because ASSERT needs a function returning void. If the page does not come,
    // the failure is recorded and the test goes on with whatever the screen shows.
    EXPECT_TRUE(WaitForCount(door, PageMarker(1, pages), 1)) << door.CallerReceived();
    return door.RequestScreenDump();
  }

  BbsFixture bbs_;
};

TEST_F(ListDoor, ShowsTheListThenSaysGoodbye) {
  // The three records cover a known caller with a high speed, a first-time caller without a speed
  // who is not in the user file, and a known caller with the default values. They must come out in
  // the order of the log.
  bbs_.WriteCallLog({{.line = 2,
                      .name = "Ann Lee",
                      .city = "Oslo",
                      .speed = 14400,
                      .callCount = 10,
                      .logOn = "10:05",
                      .logOff = "10:35",
                      .attributes = 0},
                     {.line = 3,
                      .name = "Carl New",
                      .city = "Bergen",
                      .speed = 0,
                      .callCount = 1,
                      .logOn = "11:00",
                      .logOff = "11:20",
                      .attributes = 0},
                     Call("Bob Marsh")});
  DoorProcess door(Door());
  const std::string page = FirstPage(door);
  EXPECT_EQ(Row(page, 1), "┌" + Repeat("─", 78) + "┐");
  EXPECT_EQ(Row(page, 2), "│  Dorsan Software Last Callers List v0.10a           (c) 2026 Dorsan Software │");
  EXPECT_EQ(TrimRight(Row(page, 4)), "");
  EXPECT_EQ(TrimRight(Row(page, 5)), "       Last 3 Callers at Fixture BBS");
  EXPECT_EQ(TrimRight(Row(page, 7)), " Node Name                  City                  Login  Logout Baud   UserID");
  // Columns 2, 7, 29, 51, 58, 65 and 72; a speed of 0 shows as 2400, a first-time caller as NEW.
  EXPECT_EQ(TrimRight(Row(page, 9)),
            At({{2, "2"}, {7, "Ann Lee"}, {29, "Oslo"}, {51, "10:05"}, {58, "10:35"}, {65, "14400"}, {72, "Member"}}));
  EXPECT_EQ(TrimRight(Row(page, 10)),
            At({{2, "3"}, {7, "Carl New"}, {29, "Bergen"}, {51, "11:00"}, {58, "11:20"}, {65, "2400"}, {72, "NEW"}}));
  EXPECT_EQ(TrimRight(Row(page, 11)), At({{2, "1"},
                                          {7, "Bob Marsh"},
                                          {29, "Springfield"},
                                          {51, "10:00"},
                                          {58, "10:15"},
                                          {65, "2400"},
                                          {72, "Visitor"}}));
  // Rows of lines are compared untrimmed, so the check also proves that they fill all 80 columns.
  EXPECT_EQ(Row(page, 8), Repeat("─", 80));
  // The 5 + 8 columns are four dashes and a blank, then the date as DD-MM-YY. Cut is needed
  // because the dashes take more than one byte.
  EXPECT_EQ(Cut(Row(page, 21), 1, 5 + 8), "──── " + TodayDayMonthYear()) << Row(page, 21);
  EXPECT_EQ(Cut(Row(page, 21), 60, 14), " Page 1 of 1 ─") << Row(page, 21);
  EXPECT_EQ(TrimRight(Row(page, 22)), " [<] Last Page    [>] [Enter] Next Page       [S]tatistics      [Q]uit");

  door.Send("q");
  const DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
  EXPECT_NE(Row(result.screen, 2).find("Dorsan Software"), std::string::npos);
  // Without a /S argument, quitting goes straight to the goodbye screen; the title must be missing
  // from all the caller received, not just from the last screen.
  EXPECT_EQ(Count(result.callerReceived, kStatisticsTitle), 0);
  // The caller table was built from the user file on the first page.
  const auto table = bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT");
  // One entry per user, in the order of the user file: Ann Lee first and the sysop with level 255
  // third. Carl New is in the log but not in the user file and so gets no entry.
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].get(CallerEntry::handle), "Annie");
  EXPECT_EQ(table[2].get(CallerEntry::security), 255);
}

TEST_F(ListDoor, ShowsTheStatisticsOncePerSlashSArgument) {
  bbs_.WriteCallLog({Call("Ann Lee")});
  struct Case {
    std::vector<std::string> args;
    int statistics;
  };
  // The argument must be exactly /S in either case, and each one adds a screen. Other arguments
  // between them change nothing, and "-s", "/stat", "S" and "/SS" do not count.
  const Case cases[] = {{{"/S"}, 1}, {{"/s", "/S"}, 2}, {{"/S", "x", "/S"}, 2}, {{"-s", "/stat", "S", "/SS"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    DoorProcess door(Door(c.args));
    FirstPage(door);
    door.Send("Q");
    for (int i = 1; i <= c.statistics; ++i) {
      // Each screen has to be answered before the next one comes, so the loop waits for the i-th
      // prompt in all before it sends Enter.
      ASSERT_TRUE(WaitForCount(door, kStatisticsWait, i)) << door.CallerReceived();
      door.Send("\r");
    }
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Count(result.callerReceived, kStatisticsTitle), c.statistics);
    EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
  }
}

TEST_F(ListDoor, StatisticsKeyReturnsToThePageUnlessTheArgumentIsGiven) {
  // With 12 records to a page, 14 calls make two pages. The test can then tell a return to page 2
  // from a fresh start at page 1.
  bbs_.WriteCallLog(NumberedCalls(14));
  {
    DoorProcess door(Door());
    FirstPage(door, 2);
    door.Send("\r");
    ASSERT_TRUE(WaitForCount(door, PageMarker(2, 2), 1));
    door.Send("s");
    ASSERT_TRUE(WaitForCount(door, kStatisticsWait, 1));
    door.Send("x\r");  // only Enter goes on
    // The marker of page 2 was already sent once before the statistics, so the redrawn page is its
    // second showing.
    ASSERT_TRUE(WaitForCount(door, PageMarker(2, 2), 2)) << "the same page comes back";
    door.Send("Q");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }
  {
    DoorProcess door(Door({"/S"}));
    FirstPage(door, 2);
    door.Send("S");
    ASSERT_TRUE(WaitForCount(door, kStatisticsWait, 1));
    door.Send("\r");  // leaves the list; the argument shows the screen once more
    ASSERT_TRUE(WaitForCount(door, kStatisticsWait, 2));
    door.Send("\r");
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    // Page 1 was drawn a single time, which shows that S left the list here instead of coming back
    // to it as it does without the argument.
    EXPECT_EQ(Count(result.callerReceived, PageMarker(1, 2)), 1);
  }
}

TEST_F(ListDoor, AMissingFileShowsTheBoxCountsDownAndEndsWithOne) {
  struct Case {
    std::string name;
    std::string remove;
  };
  const Case cases[] = {{"TOLVEN.CTL", "TOLVEN.CTL"}, {"LASTCALL.BBS", "LASTCALL.BBS"}, {"USERS.BBS", "USERS.BBS"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All files are written anew in each round, because the round before removed one of them from
    // the same directory.
    WriteControl();
    bbs_.WriteCallLog({Call("Ann Lee")});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "", .security = 10, .location = ""}});
    // Without a table the door has to build one and so needs USERS.BBS; a table left from before
    // could hide that the file is missing. Removing a file that does not exist is no error.
    std::filesystem::remove(bbs_.Path("TOLVEN.DAT"));
    std::filesystem::remove(bbs_.Path(c.remove));

    // Taken before the process starts, so the measured time includes start-up. The check below
    // asks for at least 2900 ms, three one-second steps with 100 ms of leeway.
    const auto start = std::chrono::steady_clock::now();
    DoorProcess door(Door());
    ASSERT_TRUE(door.WaitForCallerText("[Wait 3 sec.]")) << door.CallerReceived();
    const std::string box = door.RequestScreenDump();
    const int nameLength = static_cast<int>(c.name.size());
    EXPECT_EQ(Cut(Row(box, 12), 28, nameLength + 12), c.name + " not found !") << box;
    // " not found !" has 12 characters. For TOLVEN.CTL the message fills columns 28 to 49, and the
    // 10 blanks after it reach column 59, just before the frame. For a shorter name the blanks
    // grow, so the frame stays in column 60.
    EXPECT_EQ(Cut(Row(box, 12), 28 + nameLength + 12, 60 - 28 - nameLength - 12), Repeat(" ", 20 - nameLength)) << box;
    for (const int row : {10, 14}) {
      EXPECT_EQ(Cut(Row(box, row), 19, 1), " ") << box;
      EXPECT_NE(Cut(Row(box, row), 20, 1), " ") << "the frame from column 20 to 60, row 10 to 14\n" << box;
      EXPECT_NE(Cut(Row(box, row), 60, 1), " ") << box;
      EXPECT_EQ(Cut(Row(box, row), 61, 1), " ") << box;
    }
    EXPECT_EQ(Cut(Row(box, 14), 32, 13), "[Wait 3 sec.]") << box;
    // Yellow frame and countdown, the file name bright white, all on blue.
    const std::string attributes = tools::ReadBytes(door.DumpPath() + ".attr");
    const auto attribute = [&](int row, int column) {
      // The attribute dump holds two hex digits for each of 80 columns and a newline, 161 bytes a
      // row. Row 10, column 20 is therefore at 161 * 9 + 2 * 19 = 1487.
      return attributes.substr(161 * (row - 1) + 2 * (column - 1), 2);
    };
    EXPECT_EQ(attribute(10, 20), "1E");
    EXPECT_EQ(attribute(12, 28), "1F");
    // The last character of the message: bright white covers the words after the file name as
    // well. Likewise columns 32 and 44 of row 14 are the two ends of the 13 characters of "[Wait 3
    // sec.]".
    EXPECT_EQ(attribute(12, 28 + nameLength + 11), "1F");
    EXPECT_EQ(attribute(14, 32), "1E");
    EXPECT_EQ(attribute(14, 44), "1E");

    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    const std::string& sent = result.callerReceived;
    const std::size_t three = sent.find("[Wait 3 sec.]"), two = sent.find("[Wait 2 sec.]");
    const std::size_t one = sent.find("[Wait 1 sec.]"), goodbye = sent.find(kGoodbye);
    // npos is the largest value, so a missing countdown text breaks one of the comparisons by
    // itself. Only the last text, the goodbye, needs its own test for npos.
    EXPECT_TRUE(three < two && two < one && one < goodbye && goodbye != std::string::npos) << sent;
    EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
    EXPECT_FALSE(bbs_.Exists("TOLVEN.DAT"));
    EXPECT_FALSE(bbs_.Exists("TOLVEN.$01")) << "no half-built table is left behind";
  }
}

TEST_F(ListDoor, ControlFileCommentsColoursHandlesAndLabels) {
  std::vector<std::string> labels = {"; labels", "Moderator-in-chief_60", "Nobody_0", ";_skipped", "Sysop_255"};
  // Filler5 to Filler19 carry the levels 1005 to 1019, which no user of this test has. They are
  // there to push Late_70 down to the place where labels are no longer read.
  for (int i = 5; i <= 19; ++i) labels.push_back("Filler" + std::to_string(i) + "_" + std::to_string(1000 + i));
  labels.push_back("Late_70");  // the 20th entry and those after it are never read
  for (int i = 21; i <= 25; ++i) labels.push_back("After" + std::to_string(i) + "_70");
  // Comment lines stand before each value and must not shift the positions. The values themselves
  // test the edges: blanks around the name, a small "h" for handles, 16 as a colour that gives no
  // sequence and "x" as one that is no number.
  bbs_.WriteControlFile([&] {
    std::vector<std::string> lines = {"; users",
                                      "; of this board",
                                      ";",
                                      bbs_.DosPath("USERS.BBS"),
                                      "; left out",
                                      "  Sysop Sam  ",
                                      "; names or handles",
                                      "h",
                                      "; text",
                                      "14",
                                      "; values",
                                      "16",
                                      "; lines",
                                      "x",
                                      "; labels",
                                      "12"};
    lines.insert(lines.end(), labels.begin(), labels.end());
    return lines;
  }());
  // Each user stands for one case: a label that is too long, level 0, a level whose label comes
  // too late in the file, and an empty handle.
  bbs_.WriteUsers({{.name = "Mod Erator", .handle = "Moddy", .security = 60, .location = ""},
                   {.name = "Zero Level", .handle = "Zed", .security = 0, .location = ""},
                   {.name = "Late Comer", .handle = "Latte", .security = 70, .location = ""},
                   {.name = "No Handle", .handle = "", .security = 255, .location = ""}});
  bbs_.WriteCallLog({Call("Mod Erator"), Call("Zero Level"), Call("Late Comer"), Call("No Handle"), Call("Stranger"),
                     Call("Sysop Sam")});

  DoorProcess door(Door());
  // The highlight colour is no colour: the page marker carries the text colour only.
  ASSERT_TRUE(door.WaitForCallerText(" Page 1\x1b[1;33m of 1 \r\n")) << door.CallerReceived();
  const std::string page = door.RequestScreenDump();
  // Six calls are logged and five are counted, so the sysop's name is recognised in spite of the
  // blanks around it in the control file.
  EXPECT_EQ(TrimRight(Row(page, 5)), "       Last 5 Callers at Fixture BBS");
  EXPECT_EQ(TrimRight(Row(page, 9)).substr(0, 6 + 5), " 1    Moddy");
  // Index 71 is column 72, where the label starts. "Moderator-in-chief" is cut to its first 8
  // characters, which end in column 79.
  EXPECT_EQ(TrimRight(Row(page, 9)).substr(71), "Moderato");
  EXPECT_EQ(TrimRight(Row(page, 10)).substr(0, 9), " 1    Zed");
  // The speed starts in column 65 and "2400" ends in column 68, so a trimmed length of 68 means
  // that nothing stands in the label column.
  EXPECT_EQ(TrimRight(Row(page, 10)).size(), 68u) << "level 0 shows no label";
  EXPECT_EQ(TrimRight(Row(page, 11)).size(), 68u) << "the 20th label line is not read";
  // Two columns for the node and 26 blanks cover everything up to the city in column 29. A user
  // without a handle gets an empty field, and the real name is not shown in its place.
  EXPECT_EQ(TrimRight(Row(page, 12)).substr(0, 28), " 1" + std::string(26, ' ')) << "an empty handle";
  EXPECT_EQ(TrimRight(Row(page, 12)).substr(71), "Sysop");
  // This caller is not in the user file and has no handle to look up, so the name from the call
  // log is shown even in handle mode.
  EXPECT_EQ(TrimRight(Row(page, 13)).substr(0, 14), " 1    Stranger");
  door.Send("Q");
  const DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(ListDoor, ColoursOfTheControlFileReachBothScreens) {
  WriteControl({"Member_50"}, "N", {"14", "16", "x", "12"});
  bbs_.WriteCallLog({Call("Ann Lee"), Call("Bob Marsh")});
  DoorProcess door(Door());
  ASSERT_TRUE(door.WaitForCallerText(" Page 1\x1b[1;33m of 1 \r\n")) << door.CallerReceived();
  // The dump is requested for the attribute file written along with it. That file is read before Q
  // is sent, while the list is still on the screen.
  ASSERT_FALSE(door.RequestScreenDump().empty());
  const std::string attributes = tools::ReadBytes(door.DumpPath() + ".attr");
  door.Send("Q");
  const DoorResult result = door.Wait();
  ASSERT_EQ(result.exitCode, 0);
  // Colour 14 is "ESC[1;33m"; 16 gives no sequence at all; a letter is no number and so
  // colour 0, "ESC[0;30m"; 12 is "ESC[1;31m".
  EXPECT_NE(result.callerReceived.find("\x1b[1;33m Node Name"), std::string::npos);
  // The text runs through unbroken because the highlight colour, 16, sends no sequence around the
  // number or the board's name.
  EXPECT_NE(result.callerReceived.find("\x1b[1;33m       Last 2 Callers at Fixture BBS"), std::string::npos);
  // The caller gets the line character as the single byte 0xC4 of code page 437, while the local
  // dump shows it in UTF-8.
  EXPECT_NE(result.callerReceived.find("\x1b[0;30m" + Repeat("\xC4", 80)), std::string::npos);
  EXPECT_NE(result.callerReceived.find("\x1b[1;31mMember"), std::string::npos);
  EXPECT_EQ(result.callerReceived.find("`X72:"), std::string::npos) << "column codes act, they are not sent";
  // The local screen: yellow text, the headline's name in the colour before it, the
  // separator black on black, the label in bright red.
  const auto attribute = [&](int row, int column) { return attributes.substr(161 * (row - 1) + 2 * (column - 1), 2); };
  EXPECT_EQ(attribute(7, 2), "0E");
  EXPECT_EQ(attribute(5, 33), "0E");
  EXPECT_EQ(attribute(8, 1), "00");
  EXPECT_EQ(attribute(9, 72), "0C");
}

TEST_F(ListDoor, StatisticsScreenShowsTheCounts) {
  struct Case {
    const char* what;
    std::vector<LoggedCall> calls;
    std::vector<std::pair<int, std::string>> rows;  // row, its text without trailing blanks
  };
  // A first-time call of two hours by the excluded name. It must add nothing to the calls, the
  // speeds or the minutes, yet it counts as a new caller, so the last case shows 0 calls and 1 new
  // caller.
  LoggedCall excludedNew = Call("Sysop Sam", 2400, "10:00", "12:00");
  excludedNew.callCount = 1;
  // This call counts for its speed and in the number of calls, but its two hours are left out
  // because attribute 1 is set. The first case thus has 4 calls, and its 15 minutes are Ann's 30,
  // Bob's 30 across midnight and Cid's minus 45.
  LoggedCall noMinutes = Call("Dan", 14400, "09:00", "11:00");
  noMinutes.attributes = 1;
  // clang-format off
  const Case cases[] = {
      {"minutes and shares",
       {Call("Ann", 2400, "10:05", "10:35"), Call("Bob", 2400, "23:50", "00:20"),
        Call("Cid", 2400, "10:50", "10:05"), noMinutes, excludedNew},
       {{8, At({{5, "Calls at 1200 : 0 (0 %)"}, {45, "Calls at 2400 : 3 (75 %)"}})},
        {9, At({{5, "Calls at 9600 : 0 (0 %)"}, {45, "Calls at 14k4 : 1 (25 %)"}})},
        {15, At({{5, "Total Time Online     : 0 Hours and 15 Minutes (15 Minutes Online)"}})},
        {19, At({{5, "Number of Calls Today :  4"}})},
        {20, At({{5, "Number of New Callers :  1"}})}}},
      {"thirds",
       {Call("Ann", 1200, "10:00", "10:30"), Call("Bob", 9600, "10:00", "10:30"), Call("Cid", 28800, "10:00", "10:30")},
       {{8, At({{5, "Calls at 1200 : 1 (33 %)"}, {45, "Calls at 2400 : 0 (0 %)"}})},
        {9, At({{5, "Calls at 9600 : 1 (33 %)"}, {45, "Calls at 14k4 : 0 (0 %)"}})},
        {11, At({{5, "Calls at 28k8 : 1 (33 %)"}, {45, "Calls at Other Speeds : 0 (0 %)"}})},
        {15, At({{5, "Total Time Online     : 1 Hours and 30 Minutes (90 Minutes Online)"}})}}},
      {"eighths and other speeds",
       {Call("A", 1200), Call("B", 2400), Call("C", 2400), Call("D", 2400), Call("E", 2400), Call("F", 2400),
        Call("G", 0), Call("H", 38400)},
       {{8, At({{5, "Calls at 1200 : 1 (13 %)"}, {45, "Calls at 2400 : 5 (63 %)"}})},
        {10, At({{5, "Calls at 16k8 : 0 (0 %)"}, {45, "Calls at 19k2 : 0 (0 %)"}})},
        {11, At({{5, "Calls at 28k8 : 0 (0 %)"}, {45, "Calls at Other Speeds : 2 (25 %)"}})},
        {15, At({{5, "Total Time Online     : 2 Hours and 0 Minutes (120 Minutes Online)"}})}}},
      {"only the excluded caller",
       {excludedNew},
       {{8, At({{5, "Calls at 1200 : 0 (0 %)"}, {45, "Calls at 2400 : 0 (0 %)"}})},
        {15, At({{5, "Total Time Online     : 0 Hours and 0 Minutes (0 Minutes Online)"}})},
        {19, At({{5, "Number of Calls Today :  0"}})},
        {20, At({{5, "Number of New Callers :  1"}})}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The shares pin the rounding: 1 of 3 is 33, while 1 of 8 (12.5) becomes 13 and 5 of 8 (62.5)
    // becomes 63. A speed of 0 counts under other speeds here, although the list shows it as 2400,
    // and without calls every share is 0.
    SCOPED_TRACE(c.what);
    bbs_.WriteCallLog(c.calls);
    DoorProcess door(Door({"/S"}));
    FirstPage(door);
    door.Send("Q");
    ASSERT_TRUE(WaitForCount(door, kStatisticsWait, 1)) << door.CallerReceived();
    const std::string screen = door.RequestScreenDump();
    EXPECT_EQ(TrimRight(Row(screen, 6)), kStatisticsTitle);
    EXPECT_EQ(TrimRight(Row(screen, 13)), "Time Statistics :");
    EXPECT_EQ(TrimRight(Row(screen, 17)), "Call Statistics :");
    EXPECT_EQ(TrimRight(Row(screen, 22)), At({{50, "Press [ENTER] to Continue."}}));
    EXPECT_EQ(Row(screen, 5), Repeat("─", 80));
    EXPECT_EQ(Row(screen, 21), Repeat("─", 80));
    // The title on this screen has no letter after the version and one blank more than on the
    // list, so the frame stays 80 columns wide.
    EXPECT_EQ(Row(screen, 2), "│  Dorsan Software Last Callers List v0.10            (c) 2026 Dorsan Software │");
    for (const auto& [row, text] : c.rows) EXPECT_EQ(TrimRight(Row(screen, row)), text) << "row " << row;
    door.Send("\r");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }
}

TEST_F(ListDoor, NoCountedCallsShowTheNoCallsLine) {
  // An empty log and a log of two excluded calls must look the same: what decides is the number of
  // counted calls, not the number of records.
  for (const std::vector<LoggedCall>& calls : {std::vector<LoggedCall>{}, NumberedCalls(2, {1, 2})}) {
    SCOPED_TRACE(calls.size());
    bbs_.WriteCallLog(calls);
    DoorProcess door(Door());
    const std::string page = FirstPage(door);
    EXPECT_EQ(TrimRight(Row(page, 5)), "");
    // Without the headline the column titles move up from row 7 to row 6. The footer still says
    // page 1 of 1, which FirstPage waits for.
    EXPECT_EQ(TrimRight(Row(page, 6)), " Node Name                  City                  Login  Logout Baud   UserID");
    EXPECT_EQ(TrimRight(Row(page, 8)), "               No Calls yet ! You`re the first user today !");
    door.Send("\r");
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
  }
}

TEST_F(ListDoor, PagesOfTwelveRecords) {
  {
    SCOPED_TRACE("12 records: one page");
    bbs_.WriteCallLog(NumberedCalls(12));
    DoorProcess door(Door());
    // The records of a page fill rows 9 to 20, so the twelfth stands in row 20.
    EXPECT_NE(Row(FirstPage(door), 20).find("Caller 12"), std::string::npos);
    door.Send("\r");
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    // kOf matches the footer of any page, whatever its numbers. One match means that Enter on the
    // last page left the list and drew no further page.
    EXPECT_EQ(Count(result.callerReceived, kOf), 1);
  }
  {
    SCOPED_TRACE("13 records: two pages");
    bbs_.WriteCallLog(NumberedCalls(13));
    DoorProcess door(Door());
    FirstPage(door, 2);
    door.Send(">");
    ASSERT_TRUE(WaitForCount(door, PageMarker(2, 2), 1));
    const std::string second = door.RequestScreenDump();
    EXPECT_NE(Row(second, 9).find("Caller 13"), std::string::npos) << second;
    EXPECT_EQ(TrimRight(Row(second, 10)), "");
    door.Send("\r");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }
}

// The context switches of every thread of a process: each is a time it went to sleep or was
// woken, so a sleeping door's count grows by one for each wake-up.
long ContextSwitches(pid_t pid) {
  long total = 0;
  // The kernel keeps one directory per thread under task, and the counts in its status file are
  // that thread's own, so all of them have to be added up.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      for (const std::string_view field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        // The match is at the start of the line, so the "nonvoluntary" line is not also counted as
        // a "voluntary" one. stol skips the blanks in front of the number.
        if (line.starts_with(field)) total += std::stol(line.substr(field.size()));
      }
    }
  }
  return total;
}

TEST_F(ListDoor, ADoorWaitingForAKeyWakesAtMostOnceASecond) {
  bbs_.WriteCallLog(NumberedCalls(13));
  DoorProcess door(Door());
  FirstPage(door, 2);
  // Lets the work of drawing the page and the dump die down first, so that it is not counted as
  // wake-ups.
  Settle(door);
  constexpr int kSeconds = 5;
  const long before = ContextSwitches(door.Pid());
  std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
  const long wakeUps = ContextSwitches(door.Pid()) - before;
  EXPECT_LE(wakeUps, kSeconds) << wakeUps << " wake-ups in " << kSeconds << " s";
  // Asleep, it still answers the caller's key and a hang-up signal at once, not when it would
  // next have woken (the next charged minute).
  door.Send(">");
  ASSERT_TRUE(WaitForCount(door, PageMarker(2, 2), 1));
  Settle(door);
  door.Signal(SIGHUP);
  // The limit of 5 seconds is far below a minute, so a door that noticed the signal only at its
  // next charged minute would usually fail here.
  const DoorResult result = door.Wait(std::chrono::seconds(5));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(bbs_.ReadFile("RA.LOG").find("Carrier lost."), std::string::npos);
}

TEST_F(ListDoor, PagesStartAtRawRecordsWhateverWasLeftOut) {
  {
    SCOPED_TRACE("13 records, the 5th excluded: one full page");
    // Twelve of the 13 records are counted, which makes one page. It shows records 1 to 4 and 6 to
    // 13, so Caller 6 follows Caller 4 directly and record 13 takes the last row.
    bbs_.WriteCallLog(NumberedCalls(13, {5}));
    DoorProcess door(Door());
    const std::string page = FirstPage(door);
    EXPECT_NE(Row(page, 12).find("Caller 4 "), std::string::npos);
    EXPECT_NE(Row(page, 13).find("Caller 6 "), std::string::npos);
    EXPECT_NE(Row(page, 20).find("Caller 13"), std::string::npos);
    door.Send("\r");
    const DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Count(result.callerReceived, kOf), 1);
  }
  {
    SCOPED_TRACE("14 records, the 5th excluded: record 13 on both pages");
    // Thirteen counted calls make two pages. Page 1 fills its 12 rows by reading on to record 13,
    // but page 2 starts at raw record 13 all the same, so that caller is shown twice.
    bbs_.WriteCallLog(NumberedCalls(14, {5}));
    DoorProcess door(Door());
    EXPECT_NE(Row(FirstPage(door, 2), 20).find("Caller 13"), std::string::npos);
    door.Send("\r");
    ASSERT_TRUE(WaitForCount(door, PageMarker(2, 2), 1));
    const std::string second = door.RequestScreenDump();
    EXPECT_NE(Row(second, 9).find("Caller 13"), std::string::npos) << second;
    EXPECT_NE(Row(second, 10).find("Caller 14"), std::string::npos) << second;
    door.Send("Q");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }
  {
    SCOPED_TRACE("many excluded: page 3 of 2");
    std::vector<int> excluded;
    for (int i = 1; i <= 10; ++i) excluded.push_back(i);
    // Twenty of the 30 calls are counted, so the footer says 2 pages. Page 1 shows records 11 to
    // 22, page 2 starts at 13 and ends at 24, and records 25 to 30 still need a third page.
    bbs_.WriteCallLog(NumberedCalls(30, excluded));
    DoorProcess door(Door());
    FirstPage(door, 2);
    door.Send("\r\r");
    ASSERT_TRUE(WaitForCount(door, PageMarker(3, 2), 1)) << door.CallerReceived();
    door.Send("\r");
    EXPECT_EQ(door.Wait().exitCode, 0);
  }
}

TEST_F(ListDoor, KeysOnTheList) {
  bbs_.WriteCallLog(NumberedCalls(13));
  DoorProcess door(Door());
  FirstPage(door, 2);
  door.Send("<");
  // Going back from page 1 stays there and draws the page again, so its marker arrives a second
  // time.
  ASSERT_TRUE(WaitForCount(door, PageMarker(1, 2), 2)) << "page 0 drawn again";
  // Extended keys whose scan codes are the bytes of "Q" (PgDn) and "S" (Del) do nothing; nor
  // do other keys.
  door.Send(std::string("\x03\x7f", 2) + std::string("\0Q\0S", 4) + "xh ");
  Settle(door);
  EXPECT_EQ(Count(door.CallerReceived(), kStatisticsTitle), 0);
  // The two footers are the first drawing and the one after "<"; none of the keys sent since then
  // has drawn a page.
  EXPECT_EQ(Count(door.CallerReceived(), kOf), 2);
  door.Send("q");
  const DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
}

TEST_F(ListDoor, AnAvatarCallerStillGetsAnsi) {
  bbs_.WriteExitInfo([](ExitInfo& e) {
    e.set(ExitInfo::baud, std::uint16_t{19200});
    e.User().set(UserRecord::attribute2, std::uint8_t{0x02});
  });
  bbs_.WriteCallLog({Call("Ann Lee")});
  // Both keys are sent without waiting for the screens: Q leaves the list and Enter answers the
  // statistics screen that /S adds.
  const DoorResult result = test_support::RunDoorProcess(Door({"/S"}), "Q\r");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.callerReceived.find("\x1b[1;36m"), std::string::npos);
  // Door start-up clears the screen in the caller's own emulation; the list's screens follow.
  const std::size_t list = result.callerReceived.find("\x1b[40m\x1b[2J");
  // This has to stop the test: a search starting at npos finds nothing, so the two checks for
  // AVATAR bytes would pass without having looked at anything.
  ASSERT_NE(list, std::string::npos);
  EXPECT_EQ(result.callerReceived.find('\x16', list), std::string::npos) << "no AVATAR command";
  EXPECT_EQ(result.callerReceived.find('\x19', list), std::string::npos) << "no AVATAR repeat";
  EXPECT_NE(result.callerReceived.find("\x1b[22;50H", list), std::string::npos) << "the statistics in ANSI";
}

TEST_F(ListDoor, CodesInCallerDataShowAsText) {
  // Name, city and logoff time hold what would be screen codes in the door's own texts. The
  // backquote codes must show as plain characters and the control bytes must vanish. The city is
  // split in two literals because "\x06A" would be read as one hex number.
  bbs_.WriteCallLog({{.line = 1,
                      .name = "`S:Mal\x0bXory",
                      .city = "`F4:Town\x06"
                              "A\x01",
                      .speed = 2400,
                      .callCount = 3,
                      .logOn = "10:00",
                      .logOff = "`X1:",
                      .attributes = 0}});
  DoorProcess door(Door());
  const std::string page = FirstPage(door);
  EXPECT_EQ(TrimRight(Row(page, 9)),
            At({{2, "1"}, {7, "`S:MalXory"}, {29, "`F4:TownA"}, {51, "10:00"}, {58, "`X1:"}, {65, "2400"}}));
  EXPECT_NE(Row(page, 1).find("┌"), std::string::npos) << "the screen was not cleared";
  door.Send("Q");
  const DoorResult result = door.Wait();
  EXPECT_EQ(result.exitCode, 0) << "nothing hung up or waited";
  EXPECT_EQ(TrimRight(Row(result.screen, 1)), kGoodbye);
}

TEST_F(ListDoor, TheCallerTableIsRebuiltAfterAFirstTimeCaller) {
  // A table made before "Bob Marsh" joined.
  CallerEntry ann;
  ann.set(CallerEntry::name, "Ann Lee");
  ann.set(CallerEntry::handle, "Annie");
  ann.set(CallerEntry::security, 50);
  // The table holds Ann alone although the user file has three users, so its size tells later
  // whether the door kept it or built it again.
  bbs_.WriteRecords<CallerEntry>("TOLVEN.DAT", {ann});

  bbs_.WriteCallLog({Call("Ann Lee"), Call("Bob Marsh")});
  DoorProcess door(Door());
  const std::string page = FirstPage(door);
  EXPECT_EQ(TrimRight(Row(page, 9)).substr(71), "Member");
  // Bob has level 10 in the user file, but labels are looked up through the table, where he is
  // missing.
  EXPECT_EQ(TrimRight(Row(page, 10)).size(), 68u) << "not in the table: no label";
  door.Send("Q");
  ASSERT_EQ(door.Wait().exitCode, 0);
  EXPECT_EQ(bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT").size(), 1u) << "the last call was no first-time caller's";

  LoggedCall bobsFirst = Call("Bob Marsh");
  // A callCount of 1 on the last call of the log is the only change from the run before, and it
  // makes the door build the table again from the user file.
  bobsFirst.callCount = 1;
  bbs_.WriteCallLog({Call("Ann Lee"), bobsFirst});
  ASSERT_EQ(test_support::RunDoorProcess(Door(), "Q").exitCode, 0);
  const auto table = bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT");
  ASSERT_EQ(table.size(), 3u);
  // Bob stands second, as in the user file, so the table was written anew in that order and his
  // entry was not just added at the end.
  EXPECT_EQ(table[1].get(CallerEntry::name), "Bob Marsh");
  EXPECT_FALSE(bbs_.Exists("TOLVEN.$01"));
}

TEST_F(ListDoor, AUserFileWithoutRecordsGivesAnEmptyTable) {
  // The user file exists but is empty. Unlike a missing one, which ends the door with exit code 1,
  // it lets the list run, only without labels.
  bbs_.WriteUsers({});
  bbs_.WriteCallLog({Call("Ann Lee")});
  DoorProcess door(Door());
  EXPECT_EQ(TrimRight(Row(FirstPage(door), 9)).size(), 68u);
  door.Send("Q");
  EXPECT_EQ(door.Wait().exitCode, 0);
  // The file must exist for the next check to mean anything: an empty table is still written, not
  // left out.
  ASSERT_TRUE(bbs_.Exists("TOLVEN.DAT"));
  EXPECT_TRUE(bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT").empty());
}

}  // namespace
}  // namespace tolven
