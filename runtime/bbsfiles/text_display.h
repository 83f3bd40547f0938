// Showing a text screen prepared by the sysop: the form that fits the caller's emulation is
// looked for in the text directories, sent through the output device (so inline codes work),
// paged by the caller's screen length and stopped by the caller's stop keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/module_state.h"

namespace tolven::state {
class FileDisplay;
}  // namespace tolven::state

namespace tolven::bbsfiles {

struct DisplayState {
  bool DisplayActive = false;
  std::uint8_t DisplayPaging = 0;
};
extern util::ModuleState<DisplayState> Display;

// How a display pages and what it sends. The board's rule counts a wrap at column 80, line
// feeds, form feeds and carriage returns, and sends the file through the inline codes.
struct DisplayMode {
  // Rows counted as the caller's screen moves (line ends, the wrap after column 80, cursor
  // moves and clears of ANSI sequences), the file ending at Ctrl-Z or at its SAUCE record.
  bool screenRows = false;
  bool inlineCodes = true;  // false: the file's bytes reach the caller as they are
};

// 0 shown, 1 no file found, 2 the more-prompt's stop answer, else the stop key pressed.
std::uint8_t DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t paging);
// The same with the display mode of `mode`.
std::uint8_t DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t paging, DisplayMode mode);

// Shows a file that an inline code names: inside a file being shown with its paging and stop
// keys, else paged and stopped by S.
void ShowNamedFile(std::string_view name);
// ShowNamedFile as the file display service that the output floor's inline codes call.
state::FileDisplay& NamedFileDisplay();

}  // namespace tolven::bbsfiles
