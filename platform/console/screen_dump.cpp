// The screen dump: the grid as text (code page 437 glyphs in UTF-8, byte 0 as a blank) and
// its attributes as hexadecimal, 25 lines of 80 each, every line ended by "\n".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/console.h"
#include "platform/console/cp437.h"
#include "platform/console/diagnostics.h"

namespace tolven::platform {
namespace {

bool WriteWholeFile(const std::string& path, const std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

std::string ScreenText() {
  std::string text;
  text.reserve(kScreenRows * (kScreenColumns * 3 + 1));
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) AppendUtf8(text, CellAt(x, y).ch);
    text += '\n';
  }
  return text;
}

std::string ScreenAttributes() {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(kScreenRows * (kScreenColumns * 2 + 1));
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      const std::uint8_t attr = CellAt(x, y).attr;
      text += kHexDigits[attr >> 4];
      text += kHexDigits[attr & 0x0F];
    }
    text += '\n';
  }
  return text;
}

void DumpScreen(const std::string& linuxPath) {
  if (!WriteWholeFile(linuxPath, ScreenText()) || !WriteWholeFile(linuxPath + ".attr", ScreenAttributes())) {
    Diagnose("Cannot write the screen dump " + linuxPath);
  }
}

void DumpScreenIfAsked() {
  const char* path = std::getenv("DOOR_SCREEN_DUMP");
  if (path && *path) DumpScreen(path);
}

}  // namespace tolven::platform
