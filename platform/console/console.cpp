// The console grid and its writer, as the PC console library works: the text window is a
// rectangle of the 80 x 25 grid (absolute, inclusive); the cursor is kept in absolute
// coordinates and reported relative to the window. Writing the window's last column wraps
// at once to the next line; a line feed at the window's bottom scrolls the window up and
// brings in a blank line in TextAttr. Nothing here allocates per character.
#include "platform/console/console.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/cp437.h"
#include "platform/console/standard_error.h"
#include "platform/console/sysop_notes.h"
#include "platform/dos/halt.h"

namespace tolven::platform {

namespace {
util::ModuleState<ConsoleState> Grid;
}  // namespace
const ConsoleState& Screen = Grid;

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr auto kRefreshInterval = std::chrono::milliseconds(15);

// What lives beside the grid: the presenters and the start-up echo.
struct ConsoleLink {
  std::unique_ptr<Presenter> presenter;  // the sysop's terminal
  std::unique_ptr<Presenter> socket;
  std::function<DoorActivity()> activity;
  bool echoToStderr = false;
  std::chrono::steady_clock::time_point lastRefresh{};
};
util::ModuleState<ConsoleLink> Link;

Cell* Row(int y) { return Grid.rows[Grid.rowOrder[static_cast<std::size_t>(y - 1)]].data(); }

Cell& MutableCellAt(int x, int y) {
  x = std::clamp(x, 1, kScreenColumns);
  y = std::clamp(y, 1, kScreenRows);
  return Row(y)[x - 1];
}

void FillRun(Cell* from, int count, std::uint8_t attr) { std::fill(from, from + count, Cell{' ', attr}); }

// Moves rows [top, bottom] of the window's columns by one: up (the top row is lost and a
// blank row comes in at the bottom) or down (the reverse).
void ShiftWindowRows(int top, int bottom, bool up) {
  const int left = Grid.windowLeft;
  const int width = Grid.windowRight - left + 1;
  if (top > bottom) return;
  if (width == kScreenColumns) {
    auto* first = Grid.rowOrder.data() + top - 1;
    auto* last = Grid.rowOrder.data() + bottom;
    if (up) {
      std::rotate(first, first + 1, last);
      FillRun(Row(bottom), width, Grid.TextAttr);
    } else {
      std::rotate(first, last - 1, last);
      FillRun(Row(top), width, Grid.TextAttr);
    }
  } else if (up) {
    for (int y = top; y < bottom; ++y) std::copy_n(Row(y + 1) + left - 1, width, Row(y) + left - 1);
    FillRun(Row(bottom) + left - 1, width, Grid.TextAttr);
  } else {
    for (int y = bottom; y > top; --y) std::copy_n(Row(y - 1) + left - 1, width, Row(y) + left - 1);
    FillRun(Row(top) + left - 1, width, Grid.TextAttr);
  }
  Grid.dirty = true;
}

// The cursor may have been left outside the window (the window changed, or the grid was
// reset); every writer operation starts from a position inside it.
void KeepCursorInWindow() {
  Grid.cursorColumn = std::clamp(Grid.cursorColumn, Grid.windowLeft, Grid.windowRight);
  Grid.cursorRow = std::clamp(Grid.cursorRow, Grid.windowTop, Grid.windowBottom);
}

void LineFeed() {
  if (Grid.cursorRow < Grid.windowBottom) {
    ++Grid.cursorRow;
  } else {
    ShiftWindowRows(Grid.windowTop, Grid.windowBottom, true);
  }
}

void Echo(std::uint8_t ch) {
  if (!Link.echoToStderr || Link.presenter || StandardErrorIsCaller()) return;
  if (ch == kLineFeed) {
    std::fputc('\n', stderr);
  } else if (ch >= 0x20) {
    std::string glyph;
    AppendUtf8(glyph, ch);
    std::fwrite(glyph.data(), 1, glyph.size(), stderr);
  }
}

}  // namespace

const Cell& CellAt(int x, int y) { return MutableCellAt(x, y); }

ScreenCells ScreenPicture() {
  ScreenCells picture;
  for (int y = 1; y <= kScreenRows; ++y) {
    std::copy_n(Row(y), kScreenColumns, picture.begin() + static_cast<std::ptrdiff_t>((y - 1) * kScreenColumns));
  }
  return picture;
}

void PutText(int x, int y, std::string_view text, std::uint8_t attr) {
  if (x < 1 || x > kScreenColumns) return;
  text = text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(kScreenColumns - x + 1)));
  for (std::size_t i = 0; i < text.size(); ++i) {
    MutableCellAt(x + static_cast<int>(i), y) = {static_cast<std::uint8_t>(text[i]), attr};
  }
  if (!text.empty()) Grid.dirty = true;
}

void PutCell(int x, int y, Cell cell) {
  MutableCellAt(x, y) = cell;
  Grid.dirty = true;
}

void FillCells(int x, int y, int cols, int rows, Cell cell) {
  for (int row = y; row < y + rows; ++row) {
    for (int column = x; column < x + cols; ++column) MutableCellAt(column, row) = cell;
  }
  Grid.dirty = true;
}

void InsertCellAtCursor() {
  Cell* line = Row(Grid.cursorRow);
  std::copy_backward(line + Grid.cursorColumn - 1, line + kScreenColumns - 1, line + kScreenColumns);
  Grid.dirty = true;
}

void DeleteCellAtCursor(std::uint8_t attr) {
  Cell* line = Row(Grid.cursorRow);
  std::copy(line + Grid.cursorColumn, line + kScreenColumns, line + Grid.cursorColumn - 1);
  line[kScreenColumns - 1] = {' ', attr};
  Grid.dirty = true;
}

void SetTextAttr(std::uint8_t attr) { Grid.TextAttr = attr; }

WindowAndCursor SaveWindowAndCursor() {
  return {Grid.windowLeft, Grid.windowTop, Grid.windowRight, Grid.windowBottom, Grid.cursorColumn, Grid.cursorRow};
}

void RestoreWindowAndCursor(const WindowAndCursor& saved) {
  Window(saved.left, saved.top, saved.right, saved.bottom);
  Grid.cursorColumn = saved.cursorColumn;
  Grid.cursorRow = saved.cursorRow;
}

void SetDirectVideo(bool on) { Grid.directVideo = on; }
void SetCheckSnow(bool on) { Grid.checkSnow = on; }
void MarkScreenShown() { Grid.dirty = false; }

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  Grid.windowLeft = x1;
  Grid.windowTop = y1;
  Grid.windowRight = x2;
  Grid.windowBottom = y2;
  Grid.cursorColumn = x1;
  Grid.cursorRow = y1;
}

void GotoXY(int x, int y) {
  const int column = Grid.windowLeft + x - 1;
  const int row = Grid.windowTop + y - 1;
  if (x < 1 || y < 1 || column > Grid.windowRight || row > Grid.windowBottom) return;
  Grid.cursorColumn = column;
  Grid.cursorRow = row;
}

int WhereX() { return Grid.cursorColumn - Grid.windowLeft + 1; }
int WhereY() { return Grid.cursorRow - Grid.windowTop + 1; }

void ClrScr() {
  const int width = Grid.windowRight - Grid.windowLeft + 1;
  for (int y = Grid.windowTop; y <= Grid.windowBottom; ++y) {
    FillRun(Row(y) + Grid.windowLeft - 1, width, Grid.TextAttr);
  }
  Grid.cursorColumn = Grid.windowLeft;
  Grid.cursorRow = Grid.windowTop;
  Grid.dirty = true;
}

void ClrEol() {
  KeepCursorInWindow();
  FillRun(Row(Grid.cursorRow) + Grid.cursorColumn - 1, Grid.windowRight - Grid.cursorColumn + 1, Grid.TextAttr);
  Grid.dirty = true;
}

void InsLine() {
  KeepCursorInWindow();
  ShiftWindowRows(Grid.cursorRow, Grid.windowBottom, false);
}

void DelLine() {
  KeepCursorInWindow();
  ShiftWindowRows(Grid.cursorRow, Grid.windowBottom, true);
}

void WriteChar(std::uint8_t ch) {
  KeepCursorInWindow();
  switch (ch) {
    case kBell:
      if (Link.presenter) Link.presenter->Beep();
      if (Link.socket) Link.socket->Beep();
      return;
    case kBackspace:
      if (Grid.cursorColumn > Grid.windowLeft) --Grid.cursorColumn;
      return;
    case kLineFeed:
      Echo(ch);
      LineFeed();
      return;
    case kCarriageReturn: Grid.cursorColumn = Grid.windowLeft; return;
    default: break;
  }
  Row(Grid.cursorRow)[Grid.cursorColumn - 1] = Cell{ch, Grid.TextAttr};
  Grid.dirty = true;
  Echo(ch);
  if (Grid.cursorColumn < Grid.windowRight) {
    ++Grid.cursorColumn;
  } else {
    Grid.cursorColumn = Grid.windowLeft;
    LineFeed();
  }
}

void WriteText(std::string_view text) {
  for (char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

// The cells before the window's right edge are written straight; the byte at the edge goes
// through the writer, which wraps and scrolls.
void WriteShownText(std::string_view text) {
  ConsoleState& s = Grid;
  std::size_t i = 0;
  while (i < text.size()) {
    const int room = s.windowRight - s.cursorColumn;  // cells before the right edge
    if (room <= 0 || s.cursorColumn < s.windowLeft || s.cursorRow < s.windowTop || s.cursorRow > s.windowBottom) {
      WriteChar(static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(room), text.size() - i);
    Cell* cell = &MutableCellAt(s.cursorColumn, s.cursorRow);
    const std::uint8_t attr = s.TextAttr;
    for (std::size_t k = 0; k < n; ++k) cell[k] = {static_cast<std::uint8_t>(text[i + k]), attr};
    s.cursorColumn += static_cast<int>(n);
    s.dirty = true;
    i += n;
  }
}

void SoundOff() {}

void SetConsoleEcho(bool toStderr) { Link.echoToStderr = toStderr; }

bool KeyPressed() {
  if (Link.presenter) Link.presenter->PollKeys();
  if (Link.socket) Link.socket->PollKeys();
  RefreshConsole(false);
  return !Grid.pendingKeys.empty();
}

std::uint8_t ReadKey() {
  while (!KeyPressed()) {
    RefreshConsole(true);
    IdleWait();
  }
  const std::uint8_t key = Grid.pendingKeys.front();
  Grid.pendingKeys.pop_front();
  return key;
}

void PushKeys(std::string_view keys) {
  for (char ch : keys) Grid.pendingKeys.push_back(static_cast<std::uint8_t>(ch));
}

void TypeKeys(std::string_view keys) {
  // An extended key (0 and its scan code) is one keystroke.
  std::size_t held = 0;
  for (std::size_t i = 0; i < Grid.pendingKeys.size(); ++i, ++held) {
    if (Grid.pendingKeys[i] == 0) ++i;
  }
  for (std::size_t i = 0; i < keys.size() && held < kKeyboardBufferKeys; ++i, ++held) {
    const std::size_t length = keys[i] == '\0' && i + 1 < keys.size() ? 2 : 1;
    PushKeys(keys.substr(i, length));
    i += length - 1;
  }
}

void RequestSysopChat() { Grid.chatRequested = true; }

bool TakeSysopChatRequest() { return std::exchange(Grid.chatRequested, false); }

void StopConsole() {
  RefreshConsole(true);
  Link.presenter.reset();
  Link.socket.reset();
  WriteSysopNotes();
}

Presenter* ActivePresenter() { return Link.presenter.get(); }

// However the program ends, the terminal gets its modes back and the consoles hear of the
// end, before the module states the presenters still use are destroyed.
void StopConsoleAtExit() {
  static const bool registered = std::atexit([] { StopConsole(); }) == 0;
  (void)registered;
}

void SetDoorActivitySource(std::function<DoorActivity()> source) { Link.activity = std::move(source); }

DoorActivity CurrentDoorActivity() { return Link.activity ? Link.activity() : DoorActivity{}; }

bool ConsolesAttached() { return Link.socket && Link.socket->Attached(); }

Presenter* ActiveSocketPresenter() { return Link.socket.get(); }

void SetSocketPresenter(std::unique_ptr<Presenter> socket) { Link.socket = std::move(socket); }

void SetPresenter(std::unique_ptr<Presenter> presenter) { Link.presenter = std::move(presenter); }

void RefreshConsole(bool force) {
  if (!Link.presenter && !Link.socket) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - Link.lastRefresh < kRefreshInterval) return;
  Link.lastRefresh = now;
  if (Link.presenter) Link.presenter->Refresh(false);
  if (Link.socket) Link.socket->Refresh(false);
}

void SuspendConsole() {
  if (!Link.presenter) return;
  RefreshConsole(true);
  Link.presenter->Suspend();
}

void ResumeConsole() {
  if (!Link.presenter) return;
  Link.presenter->Resume();
  Link.presenter->Refresh(true);
}

void WriteScreenAt(int x, int y, std::string_view s) {
  if (y > 24) RunError(255);
  if (x < 0 || y < 0 || x >= kScreenColumns) return;
  PutText(x + 1, y + 1, s, Screen.TextAttr);
}

void ResetConsole() {
  Grid = ConsoleState{};
  Link.echoToStderr = false;
}

}  // namespace tolven::platform
