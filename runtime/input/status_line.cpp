// The status line: line A of a page on screen row 24, line B on row 25, written straight into
// the screen cells in the status colours (attribute 7 for page 10, which is blank and gives
// rows 24 and 25 back to the program's output). Column numbers below count from 1.
#include "runtime/input/status_line.h"

#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/services.h"
#include "runtime/texts/date_format.h"
#include "runtime/texts/language.h"
#include "util/text.h"

namespace tolven::input {

// Holds the door's two text lines between SetDoorTitle, which stores them, and DoorPage, which
// shows them.
util::ModuleState<StatusLineState> StatusLine;

namespace {

using state::BbsConfig;
using state::Config;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using util::Concat;
using util::NumText;
using util::PadRight;
using util::Text;

constexpr std::uint8_t kPageOff = 10;
// Counted from 1, while WriteScreenAt counts rows from 0: index kStatusRowA - 1 is screen row 24
// and index kStatusRowA is row 25.
constexpr int kStatusRowA = 24;
constexpr int kLastOutputRow = 23;

// The builders leave both lines unpadded; ShowStatusPage fills them to 80 columns, so that a
// shorter page covers all of the one before it.
struct PageLines {
  Text a, b;
};

// Pads `line` to `column` characters and appends `text` (a longer line is never cut).
void AppendAt(Text& line, std::size_t column, std::string_view text) { line = Concat(PadRight(line, column), text); }

Text Date4(std::string_view storedDate) { return texts::FormatDate(storedDate, 4); }

PageLines CallerPage() {
  const auto& info = Drop.exitInfo;
  const auto user = info.User();
  Text a = Concat(user.get(UserRecord::name), " of ", user.get(UserRecord::location), " at ",
                  NumText(info.get(ExitInfo::baud)));
  if (info.get(ExitInfo::errorFreeConnect)) {
    const Text suffix = Config.modemConfig.get(state::ModemConfig::errorFreeSuffix);
    // The slash is added only when the setting does not bring its own: "ARQ" and "/ARQ" both give
    // "9600/ARQ bps".
    if (suffix.empty() || suffix[0] != '/') a += "/";
    a += suffix;
  }
  a += " bps";
  if (info.get(ExitInfo::emsiCall)) {
    // Cut to 50 and padded to 51, the line ends at 57 characters once the six of "[EMSI]" are on.
    // The cut to 57 below therefore shortens a long name or location but never the tag.
    a.resize(std::min<std::size_t>(a.size(), 50));
    AppendAt(a, 51, "[EMSI]");
  }
  a.resize(std::min<std::size_t>(a.size(), 57));
  // "[PAGE OFF]" is ten characters and ends at 68, which leaves a blank before the line number at
  // 69.
  AppendAt(a, 58, Concat("[PAGE ", bbsfiles::PagingAllowed() ? "ON" : "OFF", "]"));
  AppendAt(a, 69, Concat("[Line:", util::PadLeft(NumText(state::Door.NodeNumber), 2), "]"));

  // The security level is padded to five places, so a five-digit time still ends this text at 33
  // characters, short of the first tag at 38.
  Text b = Concat("Security: ", PadRight(NumText(user.get(UserRecord::security)), 5),
                  " Time: ", NumText(info.get(ExitInfo::timeLeft)), " mins ");
  if (info.get(ExitInfo::sysopNext)) AppendAt(b, 38, "[SN]");
  // In RIP mode its tag takes the place of both the ANSI and the AVATAR tag.
  if (info.get(ExitInfo::ripMode)) {
    AppendAt(b, 43, "[RIP]");
  } else {
    if (Drop.AnsiMode) AppendAt(b, 43, "[ANSI]");
    if (Drop.AvatarMode) AppendAt(b, 50, "[AVT]");
  }
  AppendAt(b, 69, "[F9]=Help");
  return {a, b};
}

// Both rows pad their first field to 22 characters so that the second fields line up; a longer
// phone number pushes the rest of its row to the right.
PageLines HistoryPage() {
  const auto user = Drop.exitInfo.User();
  const Text a =
      Concat(PadRight(Concat("Voice#: ", user.get(UserRecord::voicePhone)), 22),
             "Last Call    : ", user.get(UserRecord::lastTime), " on ", Date4(user.get(UserRecord::lastDate)),
             "  First Call : ", Date4(user.get(UserRecord::firstDate)));
  Text b = Concat(PadRight(Concat("Data #: ", user.get(UserRecord::dataPhone)), 22),
                  "Times Called : ", NumText(user.get(UserRecord::calls)));
  // Shows 0 when the birth date cannot be read, as CallerAge answers then.
  AppendAt(b, 47, Concat("Age : ", NumText(CallerAge())));
  AppendAt(b, 58, Concat("Birthdate : ", Date4(user.get(UserRecord::birthDate))));
  return {a, b};
}

PageLines TransferPage() {
  const auto user = Drop.exitInfo.User();
  const Text a = Concat(PadRight(Concat("UpLoads: ", NumText(user.get(UserRecord::uploadsKB)), "k, ",
                                        NumText(user.get(UserRecord::uploads)), " files"),
                                 32),
                        "Downloads: ", NumText(user.get(UserRecord::downloadsKB)), "k, ",
                        NumText(user.get(UserRecord::downloads)), " files");
  Text b = "Flags: ";
  // The four flag sets are labelled (A) to (D), with two blanks between them.
  for (int set = 0; set < 4; ++set) {
    if (set > 0) b += "  ";
    b += Concat("(", std::string(1, static_cast<char>('A' + set)),
                "):", texts::FormatFlags(user.get(state::UserFlags(set))));
  }
  return {a, b};
}

PageLines SystemPage() {
  const auto& info = Drop.exitInfo;
  const Text clock = platform::TimeText(false, false);
  const Text a = Concat(PadRight(Concat("Last Caller: ", info.get(ExitInfo::lastCaller),
                                        "    Total System Calls : ", NumText(info.get(ExitInfo::totalCalls))),
                                 67),
                        "[Time:", clock, "]");
  // An event is shown only for status 1; every other status gives the fixed "none" text, whatever
  // the event fields hold.
  Text b = info.get(ExitInfo::eventStatus) == 1 ? Concat("Next Event: ", info.get(ExitInfo::eventTime), ", ",
                                                         "errlvl: ", NumText(info.get(ExitInfo::eventErrorlevel)))
                                                : Text("Next Event: none, errlvl: 0");
  // Trimmed first, so that a comment of blanks alone adds no empty "Com:" field.
  const Text comment = util::Trim(info.User().get(UserRecord::comment));
  if (!comment.empty()) b += Concat(", Com: ", comment);
  return {a, b};
}

PageLines MessagePage() {
  const auto user = Drop.exitInfo.User();
  const auto& language = texts::Language.LanguageName;
  Text a = Concat(PadRight(Concat("Msgs posted    : ", NumText(user.get(UserRecord::msgsPosted))), 29),
                  "Highread : ", NumText(user.get(UserRecord::lastRead)));
  // Right-aligns the language name to end at 65 characters: "English" starts after 58. The minimum
  // keeps the unsigned subtraction from wrapping round to a huge padding when the name is longer
  // than 65.
  AppendAt(a, 65 - std::min<std::size_t>(language.size(), 65), language);
  AppendAt(a, 67, Concat("Group : ", NumText(user.get(UserRecord::group))));
  const Text b = Concat(PadRight(Concat("Netmail credit : ", NumText(user.get(UserRecord::credit))), 29),
                        "Handle   : ", user.get(UserRecord::handle));
  return {a, b};
}

PageLines DoorPage() { return {StatusLine.TitleLine, StatusLine.CreditLine}; }

PageLines SessionPage() {
  const auto& info = Drop.exitInfo;
  Text a = Concat("EMSI software : ", info.get(ExitInfo::emsiSoftware));
  // The tags have fixed places, so "[RIP]" stays at 65 whether or not "[EMSI]" is shown before it.
  if (info.get(ExitInfo::emsiCall)) AppendAt(a, 58, "[EMSI]");
  if (info.get(ExitInfo::ripMode)) AppendAt(a, 65, "[RIP]");
  Text b = Concat("EMSI requests : ", info.get(ExitInfo::emsiRequests));
  if (info.get(ExitInfo::errorFreeConnect)) AppendAt(b, 58, "[ERROR-FREE]");
  return {a, b};
}

PageLines HelpPage() {
  // In the second line \x18 and \x19 are the up and down arrows of the PC character set, naming
  // the keys that add and take a minute.
  return {"ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS",
          "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats"};
}

// Page numbers follow the function keys, F1 being page 1, as ReadLocalKey works them out. Page 10
// falls to the default and gets two empty lines.
PageLines BuildPage(std::uint8_t page) {
  switch (page) {
    case 1: return CallerPage();
    case 2: return HistoryPage();
    case 3: return TransferPage();
    case 4: return SystemPage();
    case 5: return MessagePage();
    case 6: return DoorPage();
    case 7: return SessionPage();
    // Blank but still a status page: unlike page 10 it keeps the status colours and holds rows 24
    // and 25 back from the program's output.
    case 8: return {"   ", "   "};
    case 9: return HelpPage();
    default: return {};
  }
}

}  // namespace

// Builds the page, writes its two rows, fits the output window to it and records the page number
// last. The cursor and the text attribute are put back for the program's output.
void ShowStatusPage(std::uint8_t p, PageRedraw redraw) {
  const auto& info = Drop.exitInfo;
  const std::uint8_t current = info.get(ExitInfo::statusPage);
  // Skips a page already up, so a caller whose values have changed must ask for PageRedraw::Always
  // to see them.
  if (redraw == PageRedraw::WhenChanged && p == current) return;
  // A number outside 1 to 10 changes neither the screen nor the recorded page; RedrawStatusPage
  // turns 0 into page 10 before it gets here.
  if (p == 0 || p > 10) return;

  const PageLines lines = BuildPage(p);
  {
    const platform::ScopedTextAttr status(p == kPageOff
                                              ? 7
                                              : platform::PcAttribute(Config.bbsConfig.get(BbsConfig::statusFore),
                                                                      Config.bbsConfig.get(BbsConfig::statusBack)));
    // With page 10 already in force the two rows belong to the program's output, and writing
    // blanks would wipe it. Coming from another page, the blanks clear the old status text.
    if (p != kPageOff || current != kPageOff) {
      platform::WriteScreenAt(0, kStatusRowA - 1, PadRight(lines.a, 80));
      platform::WriteScreenAt(0, kStatusRowA, PadRight(lines.b, 80));
    }
    // Bit 0x80 of a PC attribute makes the text blink. The twelve characters fill indexes 56 to 67
    // of row 25, between the end of "[AVT]" at 55 and the help hint at 69.
    if (p == 1 && info.get(ExitInfo::wantsChat)) {
      const platform::ScopedTextAttr chat(
          static_cast<std::uint8_t>(platform::PcAttribute(Config.bbsConfig.get(BbsConfig::windowFore),
                                                          Config.bbsConfig.get(BbsConfig::windowBack)) |
                                    0x80));
      platform::WriteScreenAt(56, kStatusRowA, "[WANTS CHAT]");
    }
  }

  // Read before the window changes, so that GotoXY can return the cursor. Both windows start at
  // 1,1, so the same numbers mean the same cell.
  const int x = platform::Screen.cursorColumn;
  int y = platform::Screen.cursorRow;
  if (p == kPageOff) {
    platform::Window(1, 1, platform::kScreenColumns, platform::kScreenRows);
  } else {
    // Rows 24 and 25 leave the window here: a cursor on row 25 under page 10 moves up to row 23.
    y = std::min(y, kLastOutputRow);
    platform::Window(1, 1, platform::kScreenColumns, kLastOutputRow);
  }
  platform::GotoXY(x, y);
  state::SetStatusPage(p);
}

void RedrawStatusPage(std::uint8_t page) {
  // A recorded page of 0 is shown as no status line at all.
  if (page == 0) {
    ShowStatusPage(kPageOff);
  } else {
    ShowStatusPage(page, PageRedraw::Always);
  }
}

// Reads the date as month, day and year, two characters each at offsets 0, 3 and 6, and answers 0
// when it is unreadable or out of range.
int CallerAge() {
  const Text birth = Drop.exitInfo.User().get(UserRecord::birthDate);
  // A part that is no number makes the date unreadable (not year 0, which is 2000).
  const std::optional<int> month = util::ReadNumber(birth.substr(0, 2));
  const std::optional<int> day = util::ReadNumber(birth.substr(3, 2));
  const std::optional<int> year = util::ReadNumber(birth.substr(6, 2));
  if (!month || !day || !year) return 0;
  const platform::LocalDateTime today = platform::Now();
  const int yy = today.year % 100;
  // Two characters can be a number and still no date part, such as month 13 or a year of "-5".
  if (*year < 0 || *year > 99 || *month < 1 || *month > 12 || *day < 1 || *day > 31) return 0;
  // Two digits not below this year's belong to the previous century: "60" in 2026 is 1960.
  int age = (*year < yy ? yy : yy + 100) - *year - 1;
  // The sum above leaves out this year's birthday, which is added once it is reached. Born
  // 03-15-80, the caller is 126 - 80 - 1 = 45 on March 14, 2026 and 46 the day after.
  if (today.month > *month || (today.month == *month && today.day >= *day)) ++age;
  return age;
}

// Only stores the lines; if page 6 is already up, they appear at its next redraw.
void SetDoorTitle(std::string_view titleLine, std::string_view creditLine) {
  StatusLine.TitleLine = titleLine;
  StatusLine.CreditLine = creditLine;
}

state::StatusLineRedraw& StatusLineOnScreen() {
  struct Redraw final : state::StatusLineRedraw {
    // The input:: prefix is needed: without it the method would call itself without end.
    void RedrawStatusPage(std::uint8_t page) override { input::RedrawStatusPage(page); }
  };
  // Static, so the reference handed out stays valid after the return.
  static Redraw redraw;
  return redraw;
}

}  // namespace tolven::input
