#include "platform/console/curses_grid.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string_view>

#include "platform/console/cp437.h"

namespace tolven::platform {
namespace {

// PC colour numbers (blue 1, green 2, red 4) to curses colour numbers (red 1, green 2, blue 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// On a terminal of 8 colours, the colour whose pair with itself gives way to black on black.
constexpr int kSharedColour = 5;

// Arms of the box-drawing characters B3h-DAh, for the line-drawing fallback.
enum Arm : std::uint8_t { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };
constexpr std::array<std::uint8_t, 0xDA - 0xB3 + 1> kBoxArms = {
    kUp | kDown,                   // B3 │
    kUp | kDown | kLeft,           // B4 ┤
    kUp | kDown | kLeft,           // B5 ╡
    kUp | kDown | kLeft,           // B6 ╢
    kDown | kLeft,                 // B7 ╖
    kDown | kLeft,                 // B8 ╕
    kUp | kDown | kLeft,           // B9 ╣
    kUp | kDown,                   // BA ║
    kDown | kLeft,                 // BB ╗
    kUp | kLeft,                   // BC ╝
    kUp | kLeft,                   // BD ╜
    kUp | kLeft,                   // BE ╛
    kDown | kLeft,                 // BF ┐
    kUp | kRight,                  // C0 └
    kUp | kLeft | kRight,          // C1 ┴
    kDown | kLeft | kRight,        // C2 ┬
    kUp | kDown | kRight,          // C3 ├
    kLeft | kRight,                // C4 ─
    kUp | kDown | kLeft | kRight,  // C5 ┼
    kUp | kDown | kRight,          // C6 ╞
    kUp | kDown | kRight,          // C7 ╟
    kUp | kRight,                  // C8 ╚
    kDown | kRight,                // C9 ╔
    kUp | kLeft | kRight,          // CA ╩
    kDown | kLeft | kRight,        // CB ╦
    kUp | kDown | kRight,          // CC ╠
    kLeft | kRight,                // CD ═
    kUp | kDown | kLeft | kRight,  // CE ╬
    kUp | kLeft | kRight,          // CF ╧
    kUp | kLeft | kRight,          // D0 ╨
    kDown | kLeft | kRight,        // D1 ╤
    kDown | kLeft | kRight,        // D2 ╥
    kUp | kRight,                  // D3 ╙
    kUp | kRight,                  // D4 ╘
    kDown | kRight,                // D5 ╒
    kDown | kRight,                // D6 ╓
    kUp | kDown | kLeft | kRight,  // D7 ╫
    kUp | kDown | kLeft | kRight,  // D8 ╪
    kUp | kLeft,                   // D9 ┘
    kDown | kRight,                // DA ┌
};

chtype LineDrawingGlyph(std::uint8_t ch) {
  switch (ch) {
    case 0x04: return ACS_DIAMOND;
    case 0x07:
    case 0xF9:
    case 0xFA:
    case 0xFE: return ACS_BULLET;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: return ACS_RARROW;
    case 0x1B: return ACS_LARROW;
    case 0x9C: return ACS_STERLING;
    case 0xB0:
    case 0xB1:
    case 0xB2: return ACS_CKBOARD;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF: return ACS_BLOCK;
    case 0xE3: return ACS_PI;
    case 0xF1: return ACS_PLMINUS;
    case 0xF2: return ACS_GEQUAL;
    case 0xF3: return ACS_LEQUAL;
    case 0xF8: return ACS_DEGREE;
    default: break;
  }
  if (ch >= 0xB3 && ch <= 0xDA) {
    switch (kBoxArms[ch - 0xB3]) {
      case kUp | kDown: return ACS_VLINE;
      case kLeft | kRight: return ACS_HLINE;
      case kDown | kRight: return ACS_ULCORNER;
      case kDown | kLeft: return ACS_URCORNER;
      case kUp | kRight: return ACS_LLCORNER;
      case kUp | kLeft: return ACS_LRCORNER;
      case kUp | kDown | kRight: return ACS_LTEE;
      case kUp | kDown | kLeft: return ACS_RTEE;
      case kDown | kLeft | kRight: return ACS_TTEE;
      case kUp | kLeft | kRight: return ACS_BTEE;
      default: return ACS_PLUS;
    }
  }
  return static_cast<unsigned char>(AsciiLookAlike(ch));
}

}  // namespace

std::optional<std::string> TerminfoString(std::string_view name) {
  char* value = tigetstr(std::string(name).c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

CursesGrid::CursesGrid(bool utf8) : utf8_(utf8) {
  if (!has_colors() || start_color() == ERR) return;
  colours_ = true;
  sixteen_ = COLORS >= 16 && COLOR_PAIRS > 8 * 16;
  const int foregrounds = sixteen_ ? 16 : 8;
  for (int fg = 0; fg < foregrounds; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      if (!sixteen_ && fg == kSharedColour && bg == kSharedColour) continue;
      const int pair = PairOf(fg, bg);
      if (pair >= COLOR_PAIRS) continue;
      const short foreground = static_cast<short>(kCursesColour[fg & 7] + (fg & 8));
      init_pair(static_cast<short>(pair), foreground, kCursesColour[static_cast<std::size_t>(bg)]);
    }
  }
}

// A resized terminal is noticed here rather than through ncurses's SIGWINCH handling, which
// only acts on the next update.
void CursesGrid::FollowTerminalSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
}

void CursesGrid::Invalidate() { drawnValid_ = false; }

bool CursesGrid::Draw(const ScreenCells& cells, int cursorColumn, int cursorRow) {
  if (!drawnValid_ || LINES != drawnLines_ || COLS != drawnColumns_) {
    drawnValid_ = false;
    drawnLines_ = LINES;
    drawnColumns_ = COLS;
    clearok(curscr, TRUE);
  }
  const int shownRows = std::min(kScreenRows, LINES);
  const int shownColumns = std::min(kScreenColumns, COLS);
  bool changed = !drawnValid_;
  for (int y = 0; y < shownRows; ++y) {
    for (int x = 0; x < shownColumns; ++x) {
      const std::size_t index = static_cast<std::size_t>(y) * std::size_t{kScreenColumns} + static_cast<std::size_t>(x);
      const Cell cell = cells[index];
      if (drawnValid_ && drawn_[index] == cell) continue;
      drawn_[index] = cell;
      DrawCell(y, x, cell);
      changed = true;
    }
  }
  drawnValid_ = true;
  const int row = std::min(cursorRow, shownRows) - 1;
  const int column = std::min(cursorColumn, shownColumns) - 1;
  if (!changed && row == drawnCursorRow_ && column == drawnCursorColumn_) return false;
  move(row, column);
  drawnCursorRow_ = row;
  drawnCursorColumn_ = column;
  return true;
}

// Pair 0 is the terminal's own default colours, so the pairs count from 1. A terminal with
// 8 colours has 64 pairs (63 usable) for 64 combinations: black on black takes the place
// of magenta on magenta, which is only ever seen as light magenta on magenta and is drawn
// as white on magenta.
int CursesGrid::PairOf(int fg, int bg) const {
  if (sixteen_) return 1 + fg * 8 + bg;
  fg &= 7;
  if (fg == 0 && bg == 0) return kSharedColour * 8 + kSharedColour;
  if (fg == kSharedColour && bg == kSharedColour) return 7 * 8 + kSharedColour;
  return fg * 8 + bg;
}

void CursesGrid::DrawCell(int y, int x, Cell cell) {
  const int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  std::uint8_t ch = cell.ch;
  attr_t attrs = A_NORMAL;
  short pair = 0;
  if (fg == bg) ch = ' ';  // invisible text, as the PC shows it
  if (colours_) {
    if (!sixteen_ && (fg & 8)) attrs |= A_BOLD;
    pair = static_cast<short>(PairOf(fg, bg));
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg & 8) attrs |= A_BOLD;
  }
  if (cell.attr & 0x80) attrs |= A_BLINK;
  if (utf8_) {
    const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
    cchar_t wide;
    setcchar(&wide, glyph, attrs, pair, nullptr);
    mvadd_wch(y, x, &wide);
  } else {
    mvaddch(y, x, LineDrawingGlyph(ch) | attrs | COLOR_PAIR(pair));
  }
}

}  // namespace tolven::platform
