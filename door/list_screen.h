// The list screen: a title box, the headline with the number of calls, the column header,
// up to twelve list lines and the footer with the keys, the date and the page of pages, and
// the loop that pages through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_states.h"
#include "door/list_state.h"
#include "door/title_box.h"

namespace tolven::door {

inline constexpr std::string_view kListTitle = "Dorsan Software Last Callers List v0.10a          ";

// Pages of twelve counted calls, at least one.
std::int32_t PageCount(std::int32_t callsToday);

// What a key does to the list: nothing, a new page (pageIndex and endOfLog already changed),
// the statistics screen, or the end of the list. `key` is an ordinary key (not an extended
// one), in either case.
enum class ListOutcome { Ignored, ShowPage, ShowStatistics, Ended };
ListOutcome ApplyListKey(std::uint8_t key, ListState& state);

// Header, the page's lines and footer; does not wait.
void ShowListPage(std::int32_t pageIndex);

// Shows page 0 and serves the keys until the caller leaves the list.
void RunListLoop();

}  // namespace tolven::door
