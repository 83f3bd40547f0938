// The sysop's status line: two lines at the bottom of the local screen (rows 24 and 25) with
// one of ten pages about the caller. It is written straight into the screen cells and never
// reaches the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::state {
class StatusLineRedraw;
}  // namespace tolven::state

namespace tolven::input {

// The list program's title and credit lines, shown on page 6.
struct StatusLineState {
  util::Text TitleLine, CreditLine;
};
extern util::ModuleState<StatusLineState> StatusLine;

// Shows status page `page` (1 to 10; other values are ignored). The page in force is drawn
// again only when asked for.
enum class PageRedraw { WhenChanged, Always };
void ShowStatusPage(std::uint8_t page, PageRedraw redraw = PageRedraw::WhenChanged);
// Draws `page` again, as when the screen under the status line changed; 0 (no page shown
// yet) is page 10.
void RedrawStatusPage(std::uint8_t page);
// RedrawStatusPage as the service that the output floor's windows call.
state::StatusLineRedraw& StatusLineOnScreen();
// The caller's age in years from the birth date, 0 when it cannot be read.
int CallerAge();
// The list program's titleLine and creditLine, shown on page 6. Page 7 shows the caller's
// session: the EMSI software and requests, and the EMSI, RIP and error-free marks.
void SetDoorTitle(std::string_view titleLine, std::string_view creditLine);

}  // namespace tolven::input
