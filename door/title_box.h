// The title box at the top of the list and statistics screens.
#pragma once

#include <string>
#include <string_view>

namespace tolven::door {

// The three lines of the title box, 80 characters each, without line ends. `title` is the
// program's title (50 characters with its blanks).
std::string TitleBox(std::string_view title);

}  // namespace tolven::door
