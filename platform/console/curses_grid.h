// The 80 x 25 screen drawn with ncurses at the top left of a terminal: code page 437 glyphs
// as Unicode in a UTF-8 locale (the line-drawing set and ASCII look-alikes otherwise), the 16
// PC colours, blink. The door's tty console and `tolven-console` draw with it alike.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace tolven::platform {

// A terminfo string capability of the current terminal; nothing when it lacks it.
std::optional<std::string> TerminfoString(std::string_view name);

// True when the locale (set from the environment here) speaks UTF-8.
bool LocaleIsUtf8();

class CursesGrid {
 public:
  // For the current ncurses screen (after newterm or initscr): sets its colours up.
  explicit CursesGrid(bool utf8);

  // Follows the terminal's size (`fd`'s window size) when it has changed.
  void FollowTerminalSize(int fd);
  // Puts the cells that differ from what was drawn (all after Invalidate or a resize) and the
  // cursor into ncurses's picture; true when the terminal needs a refresh().
  bool Draw(const ScreenCells& cells, int cursorColumn, int cursorRow);
  // The next Draw draws every cell, on a cleared terminal.
  void Invalidate();

 private:
  int PairOf(int fg, int bg) const;
  void DrawCell(int y, int x, Cell cell);

  bool utf8_;
  bool colours_ = false, sixteen_ = false;
  ScreenCells drawn_{};
  bool drawnValid_ = false;
  int drawnLines_ = -1, drawnColumns_ = -1;
  int drawnCursorRow_ = -1, drawnCursorColumn_ = -1;
};

}  // namespace tolven::platform
