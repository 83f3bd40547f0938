// Local screen windows and boxes: saving and restoring a rectangle of the sysop's screen
// (with cursor, attribute and status page), and the framed box of the list program's error
// message. Saving and restoring never send anything to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/console/console.h"

namespace tolven::output {

struct ScreenSave {
  std::uint8_t x, y, cursorColumn, cursorRow, width, height, attribute, statusPage;
  std::vector<platform::Cell> cells;  // row after row, width cells each
};

std::unique_ptr<ScreenSave> SaveScreenRect(int x, int y, int width, int height);
void RestoreScreenRect(std::unique_ptr<ScreenSave> block);
// Frame styles: 1 double vertical, 2 double horizontal, 3 double, 4 single (others: 4). An ANSI
// or AVATAR caller sees the box as the local screen shows it; a plain caller gets its rows, each
// on a line of its own. The local cursor ends right of the bottom right corner.
void DrawBox(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg, std::uint16_t style);

}  // namespace tolven::output
