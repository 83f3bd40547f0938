// Screens a door shows from files: the board's text screens, and ANSI art drawn as its
// artist made it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolven::kit {

struct ArtOptions {
  bool inlineCodes = true;           // false: the file's backticks and control codes show as drawn
  bool paging = true;                // the more-prompt where the caller's screen is full
  std::string_view stopKeys = "sS";  // keys that stop the display (empty: none)
};

// Shows an art screen found as the board's screens are (NAME.ANS for an ANSI caller, ...;
// a name with a dot or a path as it is): rows counted as the caller's screen moves, the
// picture ending at Ctrl-Z or its SAUCE record. 0 shown, 1 not found, 2 the more-prompt's
// stop answer, else the stop key pressed.
std::uint8_t ShowArt(std::string_view name, const ArtOptions& options = {});

}  // namespace tolven::kit
