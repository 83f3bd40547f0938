// The statistics screen: calls and shares by connect speed, the total online time, the calls
// and the new callers; it waits for Enter.
#pragma once

namespace tolven::door {

// Shows the screen and waits for Enter (the list then shows its page again, unless "/s" or
// "/S" on the command line asked for the statistics alone).
void ShowStatistics();

}  // namespace tolven::door
