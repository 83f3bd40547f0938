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
#include "platform/console/presenter_socket.h"
#include "platform/console/presenter_tty.h"

namespace tolven::platform {

ConsoleState Screen;

namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr auto kRefreshInterval = std::chrono::milliseconds(15);

// What lives beside the grid: the presenters and the start-up echo.
struct ConsoleLink {
  std::unique_ptr<Presenter> presenter;  // the sysop's terminal
  std::unique_ptr<SocketConsole> socket;
  std::function<DoorActivity()> activity;
  bool echoToStderr = false;
  std::chrono::steady_clock::time_point lastRefresh{};
};
ConsoleLink Link;

Cell* Row(int y) { return &Screen.cells[static_cast<std::size_t>((y - 1) * kScreenColumns)]; }

void FillCells(Cell* from, int count, std::uint8_t attr) {
  std::fill(from, from + count, Cell{' ', attr});
}

// Moves rows [top, bottom] of the window's columns by one: up (the top row is lost and a
// blank row comes in at the bottom) or down (the reverse).
void ShiftWindowRows(int top, int bottom, bool up) {
  const int left = Screen.windowLeft;
  const int width = Screen.windowRight - left + 1;
  if (top > bottom) return;
  if (up) {
    for (int y = top; y < bottom; ++y) std::copy_n(Row(y + 1) + left - 1, width, Row(y) + left - 1);
    FillCells(Row(bottom) + left - 1, width, Screen.TextAttr);
  } else {
    for (int y = bottom; y > top; --y) std::copy_n(Row(y - 1) + left - 1, width, Row(y) + left - 1);
    FillCells(Row(top) + left - 1, width, Screen.TextAttr);
  }
  Screen.dirty = true;
}

// The cursor may have been left outside the window (the window changed, or the grid was
// reset); every writer operation starts from a position inside it.
void KeepCursorInWindow() {
  Screen.cursorColumn = std::clamp(Screen.cursorColumn, Screen.windowLeft, Screen.windowRight);
  Screen.cursorRow = std::clamp(Screen.cursorRow, Screen.windowTop, Screen.windowBottom);
}

void LineFeed() {
  if (Screen.cursorRow < Screen.windowBottom) {
    ++Screen.cursorRow;
  } else {
    ShiftWindowRows(Screen.windowTop, Screen.windowBottom, true);
  }
}

void Echo(std::uint8_t ch) {
  if (!Link.echoToStderr || Link.presenter) return;
  if (ch == kLineFeed) {
    std::fputc('\n', stderr);
  } else if (ch >= 0x20) {
    std::string glyph;
    AppendUtf8(glyph, ch);
    std::fwrite(glyph.data(), 1, glyph.size(), stderr);
  }
}

// However the program ends, the terminal gets its modes back and the consoles hear of the
// end, before the module states the presenters still use are destroyed.
void StopConsoleAtExit() {
  static const bool registered = std::atexit([] { StopConsole(); }) == 0;
  (void)registered;
}

}  // namespace

Cell& CellAt(int x, int y) {
  x = std::clamp(x, 1, kScreenColumns);
  y = std::clamp(y, 1, kScreenRows);
  return Row(y)[x - 1];
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  Screen.windowLeft = x1;
  Screen.windowTop = y1;
  Screen.windowRight = x2;
  Screen.windowBottom = y2;
  Screen.cursorColumn = x1;
  Screen.cursorRow = y1;
}

void GotoXY(int x, int y) {
  const int column = Screen.windowLeft + x - 1;
  const int row = Screen.windowTop + y - 1;
  if (x < 1 || y < 1 || column > Screen.windowRight || row > Screen.windowBottom) return;
  Screen.cursorColumn = column;
  Screen.cursorRow = row;
}

int WhereX() { return Screen.cursorColumn - Screen.windowLeft + 1; }
int WhereY() { return Screen.cursorRow - Screen.windowTop + 1; }

void ClrScr() {
  const int width = Screen.windowRight - Screen.windowLeft + 1;
  for (int y = Screen.windowTop; y <= Screen.windowBottom; ++y) {
    FillCells(Row(y) + Screen.windowLeft - 1, width, Screen.TextAttr);
  }
  Screen.cursorColumn = Screen.windowLeft;
  Screen.cursorRow = Screen.windowTop;
  Screen.dirty = true;
}

void ClrEol() {
  KeepCursorInWindow();
  FillCells(Row(Screen.cursorRow) + Screen.cursorColumn - 1,
            Screen.windowRight - Screen.cursorColumn + 1, Screen.TextAttr);
  Screen.dirty = true;
}

void InsLine() {
  KeepCursorInWindow();
  ShiftWindowRows(Screen.cursorRow, Screen.windowBottom, false);
}

void DelLine() {
  KeepCursorInWindow();
  ShiftWindowRows(Screen.cursorRow, Screen.windowBottom, true);
}

void WriteChar(std::uint8_t ch) {
  KeepCursorInWindow();
  switch (ch) {
    case kBell:
      if (Link.presenter) Link.presenter->Beep();
      if (Link.socket) Link.socket->Beep();
      return;
    case kBackspace:
      if (Screen.cursorColumn > Screen.windowLeft) --Screen.cursorColumn;
      return;
    case kLineFeed:
      Echo(ch);
      LineFeed();
      return;
    case kCarriageReturn:
      Screen.cursorColumn = Screen.windowLeft;
      return;
    default:
      break;
  }
  Row(Screen.cursorRow)[Screen.cursorColumn - 1] = Cell{ch, Screen.TextAttr};
  Screen.dirty = true;
  Echo(ch);
  if (Screen.cursorColumn < Screen.windowRight) {
    ++Screen.cursorColumn;
  } else {
    Screen.cursorColumn = Screen.windowLeft;
    LineFeed();
  }
}

void WriteText(std::string_view text) {
  for (char ch : text) WriteChar(static_cast<std::uint8_t>(ch));
}

void SoundOff() {}

void SetConsoleEcho(bool toStderr) { Link.echoToStderr = toStderr; }

bool KeyPressed() {
  if (Link.presenter) Link.presenter->PollKeys();
  if (Link.socket) Link.socket->PollKeys();
  RefreshConsole(false);
  return !Screen.pendingKeys.empty();
}

std::uint8_t ReadKey() {
  while (!KeyPressed()) {
    RefreshConsole(true);
    IdleWait();
  }
  const std::uint8_t key = Screen.pendingKeys.front();
  Screen.pendingKeys.pop_front();
  return key;
}

void PushKeys(std::string_view keys) {
  for (char ch : keys) Screen.pendingKeys.push_back(static_cast<std::uint8_t>(ch));
}

void StartConsole(int callerFd) {
  if (Link.presenter) return;
  const char* choice = std::getenv("DOOR_CONSOLE");
  const std::string_view wanted = choice ? choice : "tty";
  if (wanted == "none") return;
  Link.presenter = MakeTtyPresenter(callerFd);
  if (!Link.presenter) return;
  StopConsoleAtExit();
  RefreshConsole(true);
}

void StopConsole() {
  RefreshConsole(true);
  Link.presenter.reset();
  Link.socket.reset();
}

Presenter* ActivePresenter() { return Link.presenter.get(); }

void SetDoorActivitySource(std::function<DoorActivity()> source) { Link.activity = std::move(source); }

DoorActivity CurrentDoorActivity() { return Link.activity ? Link.activity() : DoorActivity{}; }

void StartConsoleSocket(int node) {
  if (Link.socket) return;
  std::string why;
  Link.socket = SocketConsole::Open(node, why);
  if (!why.empty()) std::fprintf(stderr, "No console socket: %s; the door runs without it.\n", why.c_str());
  if (Link.socket) StopConsoleAtExit();
}

bool ConsolesAttached() { return Link.socket && Link.socket->Attached(); }

SocketConsole* ActiveSocketConsole() { return Link.socket.get(); }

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

void ResetConsole() {
  Screen = ConsoleState{};
  Link.echoToStderr = false;
}

}  // namespace tolven::platform
