// The bytes the caller receives of a list page and of the statistics screen, in order, and
// where the footer's pieces land on the local screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <string>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "door/list_screen.h"
#include "door/statistics_screen.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::door {
namespace {

using test_support::LoggedCall;

const std::string N = "\x1b[0;36m";  // colour 1: text
const std::string H = "\x1b[1;36m";  // colour 2: values and keys
const std::string L = "\x1b[1;34m";  // colour 3: lines
const std::string B = "\x1b[1;33m";  // colour 4: labels
// Copies the four strings above and so must stay below them: globals of one file are initialised
// in the order of their definition.
const std::string kColours[4] = {N, H, L, B};
const std::string kRule = std::string(80, '\xC4');

std::string TitleBoxBytes(std::string_view title) {
  return "\x1b[40m\x1b[2J\x1b[0;1;47m\xDA\x1b[30m" + std::string(78, '\xC4') + "\xBF" + "\x1b[37m\xB3  \x1b[0;34;47m" +
         std::string(title) + "\x1b[1;37m" + " (c) 2026 \x1b[33mD\x1b[37morsan Software " + "\x1b[30m\xB3" +
         "\x1b[37m\xC0" + std::string(78, '\xC4') + "\x1b[30m\xD9\x1b[0m";
}

// 40 characters of text and 10 blanks make the 50 the box needs; the statistics title is one
// letter shorter and gets 11. Inside this unnamed namespace the name hides the door's own constant
// of the same name.
const std::string kListTitle = "Dorsan Software Last Callers List v0.10a" + std::string(10, ' ');
const std::string kStatisticsTitle = "Dorsan Software Last Callers List v0.10" + std::string(11, ' ');

// The caller's bytes without the cursor moves that MoveCursor and the column codes send (their
// form is the emulation's choice); every other byte stays.
std::string WithoutCursorMoves(const std::string& sent) {
  // Matches only sequences that end in A, B, C, D or H. Colours end in "m" and the clearing of the
  // screen in "J", so these stay in the comparison.
  static const std::regex move("\x1b\\[[0-9;]*[ABCDH]");
  return std::regex_replace(sent, move, "");
}

class ScreenBytes : public ::testing::Test {
 protected:
  ScreenBytes() {
    // Ann alone is in the users file. Her security of 50 matches the "Member" slot that StartList
    // fills.
    door_.bbs.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""}});
    StartList();
  }
  ~ScreenBytes() override { ResetDoorState(); }

  // The list program's state at its start, with the control file's settings.
  void StartList() {
    // Comes first, since the settings below have to survive it. A test that shows a second list
    // calls StartList again before it opens the next log.
    ResetDoorState();
    ControlSettings.usersFile = std::string_view(door_.bbs.DosPath("USERS.BBS"));
    ControlSettings.excludedName = "Sysop Sam";
    for (std::size_t k = 0; k < 4; ++k) ControlSettings.colourText[k] = std::string_view(kColours[k]);
    ControlSettings.LabelTable[0] = {"Member", 50};
  }

  void OpenLog(const std::vector<LoggedCall>& calls) {
    door_.bbs.WriteCallLog(calls);
    ASSERT_EQ(CallLog.LogFile.Open(door_.bbs.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
              platform::dos::Error::Ok);
    ScanCallLog();
    door_.Sent();
  }

  test_support::OutputDoor door_;
};

const LoggedCall kAnn{.line = 2,
                      .name = "Ann Lee",
                      .city = "Oslo",
                      .speed = 14400,
                      .callCount = 10,
                      .logOn = "10:05",
                      .logOff = "10:35",
                      .attributes = 0};
const LoggedCall kCarl{.line = 3,
                       .name = "Carl New",
                       .city = "Bergen",
                       .speed = 0,
                       .callCount = 1,
                       .logOn = "11:00",
                       .logOff = "11:20",
                       .attributes = 0};
const LoggedCall kSam{.line = 1,
                      .name = "Sysop Sam",
                      .city = "Here",
                      .speed = 2400,
                      .callCount = 1,
                      .logOn = "09:00",
                      .logOff = "09:30",
                      .attributes = 0};

// The date and the page numbers are sent after the line of keys but land on the separator one row
// above it. The cursor moves that take them there are already removed from the text compared with
// this.
std::string FooterBytes(int page, int pages) {
  return L + kRule + "\x1b[0m" + N + " [" + H + "<" + N + "] Last Page    [" + H + ">" + N + "] [" + H + "Enter" + N +
         "] Next Page       [" + H + "S" + N + "]tatistics      [" + H + "Q" + N + "]uit   " +
         " 21-12-95 \r\n" +  // the drop file's date format 1 (DD-MM-YY) of the clock's day
         " Page " + H + std::to_string(page) + N + " of " + H + std::to_string(pages) + " \r\n";
}

TEST_F(ScreenBytes, AListPageInTheOrderOfItsParts) {
  OpenLog({kAnn, kSam, kCarl});
  ShowListPage(0);
  const std::string expected =
      TitleBoxBytes(kListTitle) + "\r\n" + N + "       Last 2 Callers at " + H + "Fixture BBS\r\n" + "\r\n" + N +
      " Node Name                  City                  Login  Logout Baud   UserID\r\n" + L + kRule + "\x1b[0m" + N +
      "2" + " Ann Lee" + " Oslo" + " 10:05" + "10:35" + "14400" + B + "Member\r\n" + N + "3" + " Carl New" + " Bergen" +
      " 11:00" + "11:20" + "2400" + B + "NEW\r\n" + FooterBytes(1, 1);
  EXPECT_EQ(WithoutCursorMoves(door_.Sent()), expected);
  EXPECT_TRUE(List.endOfLog);

  // The date at column 5 and the page of pages at column 60 of the separator above the keys.
  EXPECT_EQ(test_support::RowText(21).substr(0, 14), std::string(4, '\xC4') + " 21-12-95 ");
  EXPECT_EQ(test_support::RowText(21).substr(59, 14), " Page 1 of 1 \xC4");
  EXPECT_EQ(test_support::RowTrimmed(22).size(), 70u);  // 73 characters, three of them blanks
  EXPECT_EQ(test_support::RowText(22).substr(70, 3), "   ");
}

// The first page read and looked up while the log is counted, with the caller table in place
// or built on the way, shows what the page read after the count shows: each caller's first
// entry, a caller not in the table by name, the excluded caller left out. The log and the
// record read last are left as that page leaves them; a page that reached the log's end is
// read again when calls have been added since.
TEST_F(ScreenBytes, TheFirstPagePreparedWhileTheLogIsCountedIsThePageReadAfter) {
  door_.bbs.WriteUsers({{.name = "Bo Berg", .handle = "Bear", .security = 10, .location = ""},
                        {.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                        {.name = "Ann Lee", .handle = "Other", .security = 10, .location = ""}});
  LoggedCall bo = kAnn;
  bo.name = "Bo Berg";
  std::vector<LoggedCall> calls{kAnn, kSam, kCarl};
  for (int i = 0; i < 11; ++i) calls.push_back(i % 2 == 0 ? bo : kAnn);

  struct Shown {
    std::string sent;
    CallRecord lastRead, nextRecord;
    std::size_t nextRead = 0;  // records the log still gave after the page
  };
  const auto show = [&](bool tablePresent, bool prepared, const std::function<void()>& beforeShowing) {
    door_.bbs.WriteCallLog(calls);
    StartList();
    std::filesystem::remove(door_.bbs.Path("TOLVEN.DAT"));
    if (tablePresent) BuildCallerTable();
    ResetDoorState();
    StartList();
    ControlSettings.nameMode = 'H';
    EXPECT_EQ(CallLog.LogFile.Open(door_.bbs.DosPath("LASTCALL.BBS"), platform::dos::kReadShared, CallRecord::kSize),
              platform::dos::Error::Ok);
    if (prepared) PrepareFirstPage();
    ScanCallLog();
    if (beforeShowing) beforeShowing();
    door_.Sent();
    ShowListPage(0);
    Shown shown{door_.Sent(), CallLog.Record, {}};
    shown.nextRead = CallLog.LogFile.Read(&shown.nextRecord, 1).value;
    return shown;
  };
  for (const bool tablePresent : {false, true}) {
    SCOPED_TRACE(tablePresent ? "table present" : "table built");
    const Shown plain = show(tablePresent, false, nullptr);
    EXPECT_NE(plain.sent.find("Annie"), std::string::npos);
    EXPECT_EQ(plain.sent.find("Other"), std::string::npos);
    EXPECT_NE(plain.sent.find("Carl New"), std::string::npos);
    EXPECT_EQ(plain.nextRead, 1u);
    const Shown prepared = show(tablePresent, true, nullptr);
    EXPECT_EQ(prepared.sent, plain.sent);
    EXPECT_EQ(prepared.lastRead, plain.lastRead);
    EXPECT_EQ(prepared.nextRead, plain.nextRead);
    EXPECT_EQ(prepared.nextRecord, plain.nextRecord);
  }

  // Three calls: the prepared page reached the end of the log, which then grows.
  calls.resize(3);
  const auto grow = [&] {
    std::vector<LoggedCall> more = calls;
    more.push_back(bo);
    door_.bbs.WriteCallLog(more);
  };
  const Shown plain = show(true, false, grow);
  EXPECT_NE(plain.sent.find("Bear"), std::string::npos);
  EXPECT_EQ(show(true, true, grow).sent, plain.sent);
}

TEST_F(ScreenBytes, HeadlineForOneCallAndForNone) {
  OpenLog({kAnn});
  ShowListPage(0);
  const std::string one = WithoutCursorMoves(door_.Sent());
  const std::string box = TitleBoxBytes(kListTitle) + "\r\n";
  EXPECT_EQ(one.substr(0, box.size()), box);
  // 22 is the length of the text up to the blank after "at", and 13 that of "Fixture BBS" with its
  // line end.
  EXPECT_EQ(one.substr(box.size(), N.size() + 22 + H.size() + 13),
            N + "       Last Caller at " + H + "Fixture BBS\r\n");

  StartList();
  // The log is not empty, but its one call is the excluded caller's. With no counted call the
  // headline is dropped and the message takes the place of the lines, while the footer still says
  // page 1 of 1.
  OpenLog({kSam});
  ShowListPage(0);
  EXPECT_EQ(WithoutCursorMoves(door_.Sent()),
            box + "\r\n" + N + " Node Name                  City                  Login  Logout Baud   UserID\r\n" + L +
                kRule + "\x1b[0m" + H + "               No Calls yet ! You`re the first user today !\r\n" +
                FooterBytes(1, 1));
  // The no-calls line stands under the separator, one row higher without a headline.
  EXPECT_EQ(test_support::RowTrimmed(8), "               No Calls yet ! You`re the first user today !");
}

TEST_F(ScreenBytes, TheStatisticsScreenInTheOrderOfItsItems) {
  OpenLog({kAnn,
           kCarl,
           kSam,
           {.line = 1,
            .name = "Dan",
            .city = "",
            .speed = 38400,
            .callCount = 4,
            .logOn = "23:50",
            .logOff = "00:20",
            .attributes = 0}});
  CommandLine.Arguments = {"/S"};
  door_.port.Script("\r");  // the Enter that the screen waits for
  ShowStatistics();
  const std::string sent = door_.Sent();
  const std::size_t start = sent.find("\x1b[40m");
  ASSERT_NE(start, std::string::npos) << sent;
  const auto item = [](std::string_view position, int count, int percent) {
    return N + std::string(position) + H + std::to_string(count) + N + " (" + H + std::to_string(percent) + N + " %)";
  };
  const std::string expected =
      TitleBoxBytes(kStatisticsTitle) + "\r\n" + L + "\x1b[5;0H" + kRule + "\x1b[0m" + H + "Connect Statistics :\r\n" +
      item("\x1b[8;5HCalls at 1200 : ", 0, 0) + item("\x1b[8;45HCalls at 2400 : ", 0, 0) +
      item("\x1b[9;5HCalls at 9600 : ", 0, 0) + item("\x1b[9;45HCalls at 14k4 : ", 1, 33) +
      item("\x1b[10;5HCalls at 16k8 : ", 0, 0) + item("\x1b[10;45HCalls at 19k2 : ", 0, 0) +
      item("\x1b[11;5HCalls at 28k8 : ", 0, 0) + item("\x1b[11;45HCalls at Other Speeds : ", 2, 67) + "\r\n" + "\r\n" +
      H + "Time Statistics :\r\n" + N + "\x1b[15;5HTotal Time Online     : " + H + "1" + N + " Hours and " + H + "20" +
      N + " Minutes (" + H + "80" + N + " Minutes Online)\r\n" + "\r\n" + H + "Call Statistics :\r\n" + N +
      "\x1b[19;5HNumber of Calls Today :  " + H + "3" + N + "\x1b[20;5HNumber of New Callers :  " + H + "2" + L +
      "\x1b[21;1H" + kRule + "\x1b[0m" + N + "\x1b[22;50HPress [" + H + "ENTER" + N + "] to Continue.";
  EXPECT_EQ(sent.substr(start), expected);
  EXPECT_TRUE(door_.port.input.empty()) << "the screen waited for Enter";
}

}  // namespace
}  // namespace tolven::door
