/*
 * Turns the console's cells into strings that tests can compare, and paints cells from such a
 * picture. Columns and rows count from 1.
 */
#include "tests/support/screen_text.h"

#include "platform/console/console.h"

namespace tolven::test_support {

std::string RowText(int y) {
  std::string row;
  for (int x = 1; x <= platform::kScreenColumns; ++x) {
    const std::uint8_t ch = platform::CellAt(x, y).ch;
    row += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return row;
}

std::string RowTrimmed(int y) {
  std::string row = RowText(y);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::string RowAttributes(int y, int from, int to) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int x = from; x <= to; ++x) {
    // High digit first: 0x1E becomes "1E".
    const std::uint8_t attr = platform::CellAt(x, y).attr;
    hex += kHexDigits[attr >> 4];
    hex += kHexDigits[attr & 0x0F];
  }
  return hex;
}

std::string RowAttributes(int y) { return RowAttributes(y, 1, platform::kScreenColumns); }

std::string ScreenPicture(int rows) {
  std::string picture;
  for (int y = 1; y <= rows; ++y) picture += RowTrimmed(y) + "\n";
  return picture;
}

void PaintScreen(std::string_view picture, std::uint8_t attr) {
  int x = 1, y = 1;
  for (char ch : picture) {
    if (ch == '\n') {
      x = 1;
      ++y;
      continue;
    }
    // Cells beyond the right or bottom edge are skipped, without wrapping to the next row.
    if (x <= platform::kScreenColumns && y <= platform::kScreenRows) {
      platform::PutCell(x, y, {static_cast<std::uint8_t>(ch), attr});
    }
    ++x;
  }
}

}  // namespace tolven::test_support
