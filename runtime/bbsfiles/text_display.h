// Showing a text screen prepared by the sysop: the form that fits the caller's emulation is
// looked for in the text directories, sent through the output device (so inline codes work),
// paged by the caller's screen length and stopped by the caller's stop keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/module_state.h"

namespace tolven::bbsfiles {

struct DisplayState {
  bool DisplayActive = false;
  std::uint8_t DisplayPaging = 0;
};
extern util::ModuleState<DisplayState> Display;

// 0 shown, 1 no file found, 2 the more-prompt's stop answer, else the stop key pressed.
std::uint8_t DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t paging);

// Shows a file that an inline code names: inside a file being shown with its paging and stop
// keys, else paged and stopped by S.
void ShowNamedFile(std::string_view name);

}  // namespace tolven::bbsfiles
