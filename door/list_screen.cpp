/*
 * Draws the callers list and pages through it by key. RunListLoop reads a key, ApplyListKey turns
 * it into an outcome and moves the page index in List, and ShowListPage draws the header, the
 * lines and the footer of that page. With a list option set, the lines and the page total come
 * from the list filter, otherwise from the plain page code. CallStats, and ListedCalls when an
 * option is set, must be filled before the first page is drawn.
 */
#include "door/list_screen.h"

#include <algorithm>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/command_line.h"
#include "door/control_file.h"
#include "door/list_filter.h"
#include "door/statistics_screen.h"
#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/texts/date_format.h"
#include "util/text.h"

namespace tolven::door {

namespace {

constexpr char kHorizontal = '\xC4';

constexpr std::string_view kColumnHeader =
    " Node Name                  City                  Login  Logout Baud   UserID";

std::string Colour(ColourRole role) { return std::string(ControlSettings.colourText[role]); }

std::string Rule() { return std::string(80, kHorizontal); }

std::string Header() {
  std::string header = TitleBox(kListTitle);
  header += "\r\n";
  // Counts calls, not lines, so with repeats collapsed the headline can name more calls than the
  // list has lines.
  const std::int32_t calls = CallStats.callsToday;
  const util::Text systemName = state::Config.bbsConfig.get(state::BbsConfig::systemName);
  if (calls > 1) {
    header += Colour(kNormalColour) + "       Last " + util::NumText(calls).str() + " Callers at " +
              Colour(kHighlightColour) + systemName.str() + "\r\n";
  } else if (calls == 1) {
    header += Colour(kNormalColour) + "       Last Caller at " + Colour(kHighlightColour) + systemName.str() + "\r\n";
  }
  header += "\r\n";
  header += Colour(kNormalColour) + std::string(kColumnHeader) + "\r\n";
  header += Colour(kLineColour) + Rule() + "\x1b[0m";
  return header;
}

void Footer(std::int32_t pageIndex) {
  output::MoveCursor(1, 21);
  output::Write(Colour(kLineColour) + Rule() + "\x1b[0m");

  const std::string normal = Colour(kNormalColour);
  const std::string highlight = Colour(kHighlightColour);
  output::Write(normal + " [" + highlight + "<" + normal + "] Last Page    [" + highlight + ">" + normal + "] [" +
                highlight + "Enter" + normal + "] Next Page       [" + highlight + "S" + normal + "]tatistics      [" +
                highlight + "Q" + normal + "]uit   ");

  // The rule fills 80 columns, so the keys stand on row 22 and one row up is the rule. The date is
  // written over it, and as its WriteLn returns to row 22, the same step up puts the page numbers
  // on the rule too.
  output::MoveCursor(5, platform::WhereY() - 1);
  output::WriteLn(util::Concat(" ", texts::FormatDate(platform::DateText(), 0)));

  output::MoveCursor(60, platform::WhereY() - 1);
  output::WriteLn(" Page " + highlight + util::NumText(pageIndex + 1).str() + normal + " of " + highlight +
                  util::NumText(ListOptions.Any() ? ListedPageCount() : PageCount(CallStats.callsToday)).str() + " ");
}

}  // namespace

std::int32_t PageCount(std::int32_t callsToday) {
  const std::int32_t lines = static_cast<std::int32_t>(kLinesPerPage);
  return std::max<std::int32_t>(1, (callsToday + lines - 1) / lines);
}

ListOutcome ApplyListKey(std::uint8_t key, ListState& state) {
  switch (util::UpCaseChar(util::Char(key))) {
    case 'Q': return ListOutcome::Ended;
    case 'S': return ListOutcome::ShowStatistics;
    case '<':
      // Cleared because a page before the last has more to come; otherwise the next Enter would
      // end the list. On page 0 the index stays 0 and the page is drawn again.
      state.endOfLog = false;
      state.pageIndex = std::max<std::int32_t>(state.pageIndex - 1, 0);
      return ListOutcome::ShowPage;
    case '>':
    case '\r':
      if (state.endOfLog) return ListOutcome::Ended;
      ++state.pageIndex;
      return ListOutcome::ShowPage;
    default: return ListOutcome::Ignored;
  }
}

void ShowListPage(std::int32_t pageIndex) {
  output::Write(Header());
  if (ListOptions.Any()) {
    WriteListedLines(pageIndex);
  } else {
    WriteListLines(pageIndex);
  }
  Footer(pageIndex);
}

void RunListLoop() {
  List.pageIndex = 0;
  ShowListPage(List.pageIndex);
  for (;;) {
    const std::uint8_t key = input::DoorReadKey();
    // An extended key arrives as 0 and then its scan code. Left unread, the code would pass for an
    // ordinary key: Page Down sends 81, which is also Q, and would end the list.
    if (key == 0) {
      input::DoorReadKey();  // the scan code of an extended key
      continue;
    }
    switch (ApplyListKey(key, List)) {
      case ListOutcome::Ignored: break;
      case ListOutcome::ShowPage: ShowListPage(List.pageIndex); break;
      case ListOutcome::ShowStatistics:
        ShowStatistics();
        if (StatisticsArgumentGiven()) return;
        ShowListPage(List.pageIndex);
        break;
      case ListOutcome::Ended: return;
    }
  }
}

}  // namespace tolven::door
