// The local grid in the screen dump's form, for comparing screens in tests: rows as 80
// code page 437 bytes (byte 0 as a blank) and attributes as upper-case hexadecimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::test_support {

// Row y (1-25) as 80 code page 437 bytes.
std::string RowText(int y);
// Row y without its trailing blanks.
std::string RowTrimmed(int y);
// Row y's 80 attributes as 160 hexadecimal digits.
std::string RowAttributes(int y);
// The attributes of row y from column `from` to `to` (inclusive, 1-based) as hex digits.
std::string RowAttributes(int y, int from, int to);
// The top `rows` rows without trailing blanks, each ended by "\n": a compact picture.
std::string ScreenPicture(int rows = 25);
// Writes a picture (rows separated by "\n", bytes as they are) into the grid from the top
// left in `attr`, without moving the cursor: a known screen to start from.
void PaintScreen(std::string_view picture, std::uint8_t attr = 0x07);

}  // namespace tolven::test_support
