// The sysop's status line: two lines at the bottom of the local screen (rows 24 and 25) with
// one of ten pages about the caller. It is written straight into the screen cells and never
// reaches the caller.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/pstring.h"

namespace tolven::input {

// The list program's title and credit lines, shown on page 6.
struct StatusLineState {
  util::Text TitleLine, CreditLine;
};
extern StatusLineState StatusLine;

void ShowStatusPage(std::uint8_t p);  // p > 10: forced redraw of page p - 10
int CallerAge();
// The list program's titleLine and creditLine, shown on page 6. Page 7 shows the caller's
// session: the EMSI software and requests, and the EMSI, RIP and error-free marks.
void SetDoorTitle(std::string_view titleLine, std::string_view creditLine);

}  // namespace tolven::input
