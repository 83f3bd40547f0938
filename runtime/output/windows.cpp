// Saving and restoring rectangles of the local screen, and the framed box. Cells are
// absolute screen cells (column, row from 1); the saved cursor is the console's cursor in its
// window. Saving and restoring send nothing to the caller; the box reaches him as the
// emulation's positioned output does.
#include "runtime/output/windows.h"

#include <array>

#include "runtime/output/emulation.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/services.h"

namespace tolven::output {

namespace {

bool OnScreen(int x, int y) { return x >= 1 && x <= platform::kScreenColumns && y >= 1 && y <= platform::kScreenRows; }

struct BoxStyle {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

constexpr std::array<BoxStyle, 4> kBoxStyles = {{
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // 1: double vertical, single horizontal
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // 2: single vertical, double horizontal
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // 3: double
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // 4: single
}};

// The frame character of a cell; a box of one row or column takes the top and left forms.
std::uint8_t BoxChar(const BoxStyle& s, int x, int y, int x1, int y1, int x2, int y2) {
  const bool top = y == y1, bottom = y == y2 && !top;
  const bool left = x == x1, right = x == x2 && !left;
  if (top && left) return s.topLeft;
  if (top && right) return s.topRight;
  if (bottom && left) return s.bottomLeft;
  if (bottom && right) return s.bottomRight;
  if (top || bottom) return s.horizontal;
  if (left || right) return s.vertical;
  return ' ';
}

}  // namespace

std::unique_ptr<ScreenSave> SaveScreenRect(int x, int y, int width, int height) {
  auto block = std::make_unique<ScreenSave>();
  block->x = static_cast<std::uint8_t>(x);
  block->y = static_cast<std::uint8_t>(y);
  block->cursorColumn = static_cast<std::uint8_t>(platform::WhereX());
  block->cursorRow = static_cast<std::uint8_t>(platform::WhereY());
  block->width = static_cast<std::uint8_t>(width);
  block->height = static_cast<std::uint8_t>(height);
  block->attribute = Emulation.SentAttr;
  block->statusPage = state::Drop.exitInfo.get(state::ExitInfo::statusPage);
  block->cells.reserve(static_cast<std::size_t>(block->width) * block->height);
  for (int row = 0; row < block->height; ++row) {
    for (int column = 0; column < block->width; ++column) {
      const int cx = x + column, cy = y + row;
      block->cells.push_back(OnScreen(cx, cy) ? platform::CellAt(cx, cy) : platform::Cell{});
    }
  }
  return block;
}

void RestoreScreenRect(std::unique_ptr<ScreenSave> block) {
  if (!block) return;
  platform::GotoXY(block->cursorColumn, block->cursorRow);
  platform::SetTextAttr(block->attribute);
  Emulation.SentAttr = block->attribute;
  std::size_t i = 0;
  for (int row = 0; row < block->height; ++row) {
    for (int column = 0; column < block->width; ++column, ++i) {
      const int cx = block->x + column, cy = block->y + row;
      if (OnScreen(cx, cy)) platform::PutCell(cx, cy, block->cells[i]);
    }
  }
  if (block->width + block->height == platform::kScreenColumns + platform::kScreenRows) {
    state::StatusLineRedrawService().RedrawStatusPage(block->statusPage);
    // The redraw puts back the page's window, which may have moved the cursor.
    platform::GotoXY(block->cursorColumn, block->cursorRow);
  }
}

void DrawBox(int x1, int y1, int x2, int y2, std::uint8_t fg, std::uint8_t bg, std::uint16_t style) {
  if (style < 1 || style > 4) style = 4;
  const BoxStyle& s = kBoxStyles[style - 1];
  std::uint8_t attr = platform::Screen.TextAttr;
  attr = static_cast<std::uint8_t>((attr & 0x8F) | ((bg & 0x07) << 4));
  attr = static_cast<std::uint8_t>((attr & 0x70) | (fg & 0x0F) | (fg > 15 ? 0x80 : 0));
  platform::SetTextAttr(attr);
  // An ANSI or AVATAR caller gets the box at its place and in its colours; a plain caller
  // gets its rows each on a line of its own. The local screen is drawn cell by cell.
  const bool placed = CallerPlacesCursor();
  const bool plain = state::Door.DoorStarted && !placed;
  if (placed) SendAttribute();
  for (int y = y1; y <= y2; ++y) {
    if (plain && y > y1) serial::SendString("\r\n");
    for (int x = x1; x <= x2; ++x) {
      if (placed && x <= platform::kScreenColumns && y <= UsableRows()) {
        MoveCursor(x, y);
      } else {
        platform::GotoXY(x, y);
      }
      const char ch = static_cast<char>(BoxChar(s, x, y, x1, y1, x2, y2));
      Sink().WriteThrough(std::string_view(&ch, 1));
    }
  }
}

}  // namespace tolven::output
