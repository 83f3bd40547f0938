// The statistics screen: calls and shares by connect speed, the total online time, the calls
// and the new callers; it waits for Enter.
#pragma once

namespace tolven::door {

// Shows the screen and waits for Enter; without "/s" or "/S" on the command line it then shows
// the current list page again.
void ShowStatistics();

}  // namespace tolven::door
