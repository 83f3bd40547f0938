// The PC text console: an 80 x 25 grid of (character, attribute) cells, the program's
// "screen memory", with a text window, a cursor and a text attribute, and the console
// library's operations on it. Coordinates are 1-based; cursor positions are relative to the
// window, screen cells are absolute. A presenter (ncurses on the controlling terminal, or
// none) shows the grid to the sysop and delivers the sysop's keys in PC form: one byte, or 0
// followed by the scan code of an extended key.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/module_state.h"

namespace tolven::platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenRow = std::array<Cell, kScreenColumns>;
using ScreenCells = std::array<Cell, kScreenColumns * kScreenRows>;

constexpr std::array<std::uint8_t, kScreenRows> RowsInOrder() {
  std::array<std::uint8_t, kScreenRows> order{};
  for (std::size_t y = 0; y < order.size(); ++y) order[y] = static_cast<std::uint8_t>(y);
  return order;
}

struct ConsoleState {
  // Screen row y (from 1) is rows[rowOrder[y - 1]]: a scroll over the whole width moves the
  // order's entries, not the cells. Read the cells through CellAt or ScreenPicture.
  std::array<ScreenRow, kScreenRows> rows{};
  std::array<std::uint8_t, kScreenRows> rowOrder = RowsInOrder();
  // The text window, absolute screen coordinates, inclusive.
  int windowLeft = 1, windowTop = 1, windowRight = kScreenColumns, windowBottom = kScreenRows;
  // The cursor, absolute screen coordinates.
  int cursorColumn = 1, cursorRow = 1;
  // The attribute of all following writes: this is the local screen's CurrentAttr.
  std::uint8_t TextAttr = 0x07;
  bool directVideo = false;
  bool checkSnow = false;
  // Keys of the sysop's keyboard not read yet, in PC form.
  std::deque<std::uint8_t> pendingKeys;
  bool chatRequested = false;  // an attached console's chat key
  // Screen cells changed since the presenter last drew them.
  bool dirty = true;
};
// The console as it stands, to read. It changes only through the operations below, which
// keep the dirty mark themselves.
extern const ConsoleState& Screen;

// The cell of column x, row y (absolute, from 1; clamped to the screen).
const Cell& CellAt(int x, int y);
// All the screen's cells, row after row from the top.
ScreenCells ScreenPicture();

// Cells written directly, as into screen memory: at absolute positions, cursor and window
// untouched. PutText cuts the text at the screen's right edge.
void PutText(int x, int y, std::string_view text, std::uint8_t attr);
void PutCell(int x, int y, Cell cell);
// `cols` x `rows` cells from (x, y) become `cell` (each position clamped to the screen).
void FillCells(int x, int y, int cols, int rows, Cell cell);
// At the cursor's row: the cells from the cursor to column 79 move one right (column 80 is
// lost, the cursor's cell keeps its content), or the cells right of the cursor move one left
// and column 80 becomes a blank in `attr`.
void InsertCellAtCursor();
void DeleteCellAtCursor(std::uint8_t attr);

// The PC attribute of a foreground and a background colour (fore + 16 * back, kept to a byte).
constexpr std::uint8_t PcAttribute(std::uint8_t fore, std::uint8_t back) {
  return static_cast<std::uint8_t>(fore + 16 * back);
}
// The attribute of all following writes (CurrentAttr).
void SetTextAttr(std::uint8_t attr);
// An attribute in force for the lifetime of this value; the one before comes back after.
class ScopedTextAttr {
 public:
  explicit ScopedTextAttr(std::uint8_t attr) : saved_(Screen.TextAttr) { SetTextAttr(attr); }
  ~ScopedTextAttr() { SetTextAttr(saved_); }
  ScopedTextAttr(const ScopedTextAttr&) = delete;
  ScopedTextAttr& operator=(const ScopedTextAttr&) = delete;

 private:
  std::uint8_t saved_;
};

// The text window and the cursor (absolute), to put back exactly as they were.
struct WindowAndCursor {
  int left, top, right, bottom, cursorColumn, cursorRow;
};
WindowAndCursor SaveWindowAndCursor();
void RestoreWindowAndCursor(const WindowAndCursor& saved);

// The writer's switches: write screen memory directly, and wait for the retrace.
void SetDirectVideo(bool on);
void SetCheckSnow(bool on);
// The presenter has drawn every cell: the dirty mark goes.
void MarkScreenShown();

// Console library operations (Turbo Pascal CRT semantics).
void Window(int x1, int y1, int x2, int y2);  // ignored when it does not fit the screen
void GotoXY(int x, int y);                    // window-relative; a position outside is ignored
int WhereX();                                 // window-relative column
int WhereY();                                 // window-relative row
void ClrScr();                                // the window, in TextAttr; cursor to its top left
void ClrEol();                                // cursor to the window's right edge
void InsLine();
void DelLine();
// The character writer: bell sounds, backspace moves left, line feed moves down (scrolling
// at the window's bottom), carriage return moves to column 1; every other byte is shown at
// the cursor in TextAttr, wrapping at the window's right edge.
void WriteChar(std::uint8_t ch);
void WriteText(std::string_view text);
// The same as WriteText for text without bell, backspace, line feed or carriage return, with
// the cells before the window's right edge written in one go.
void WriteShownText(std::string_view text);
void SoundOff();
// Writes s straight into screen memory at column x, row y (both from 0) in the current
// attribute, cut so that it never wraps; the cursor does not move. A row above 24 ends the
// program with run-time error 255.
void WriteScreenAt(int x, int y, std::string_view s);
// Without a presenter, printable text and line ends written to the console also go to
// standard error while this is on (start-up messages before the output device exists).
void SetConsoleEcho(bool toStderr);

// Keyboard.
bool KeyPressed();
std::uint8_t ReadKey();  // waits (idle) for a key
// Queues keys as if typed (tests and the presenter use it).
void PushKeys(std::string_view keys);
// Keys that another program types (a console on the socket): queued as the PC's keyboard
// buffer takes them, kKeyboardBufferKeys keystrokes not read yet at most; the rest are lost.
inline constexpr std::size_t kKeyboardBufferKeys = 15;
void TypeKeys(std::string_view keys);
// Key bytes from the sysop's own terminal held unread, at most; beyond, the terminal waits.
inline constexpr std::size_t kHeldTerminalKeys = 4096;
// The sysop asked for a chat with the caller from an attached console (its chat key, apart
// from the keys, which the door may have taken all); Take answers once.
void RequestSysopChat();
bool TakeSysopChatRequest();

// The presenter shows the grid and reads the sysop's keys.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Draws what changed; with `force` the whole screen. Called at most every 15 ms and
  // always before the program waits.
  virtual void Refresh(bool force) = 0;
  // Moves decoded keys into Screen.pendingKeys without waiting.
  virtual void PollKeys() = 0;
  virtual void Beep() = 0;
  // Gives the terminal to a child program (DOS shell) and takes it back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual int InputFd() const = 0;
  // Whether a sysop looks at it now (a socket console: while a console is attached).
  virtual bool Attached() const { return true; }
};

// Leaves the last screen visible on the terminal and ends the socket console too; the notes
// for the sysop (sysop_notes.h) follow the screen on standard error.
void StopConsole();
// The presenter on the sysop's terminal, if there is one.
Presenter* ActivePresenter();

// What the console socket tells `tolven-console` about the door; the runtime supplies it.
struct DoorActivity {
  std::string caller;
  std::string activity;
  int minutesLeft = 0;
};
void SetDoorActivitySource(std::function<DoorActivity()> source);
DoorActivity CurrentDoorActivity();
// True while at least one `tolven-console` is attached.
bool ConsolesAttached();
// Puts a presenter in place (tests install a recording one); nullptr removes it.
void SetPresenter(std::unique_ptr<Presenter> presenter);
// The socket console beside the terminal's presenter (console_start.h starts both).
void SetSocketPresenter(std::unique_ptr<Presenter> socket);
Presenter* ActiveSocketPresenter();
// However the program ends, StopConsole runs at its exit (registered once).
void StopConsoleAtExit();
// Draws pending changes now if the presenter is due (or always with force).
void RefreshConsole(bool force = false);
void SuspendConsole();
void ResumeConsole();

// Writes the screen dump of DOOR_SCREEN_DUMP: FILE has 25 lines of exactly 80 characters
// (UTF-8, code page 437 glyphs, byte 0 as a blank), FILE.attr 25 lines of 80 two-digit
// upper-case hexadecimal attributes.
void DumpScreen(const std::string& linuxPath);
// Writes the dump when DOOR_SCREEN_DUMP is set (at exit and on SIGUSR1).
void DumpScreenIfAsked();
// The screen as the dump shows it (25 lines of 80 UTF-8 characters, each ended by "\n").
std::string ScreenText();
std::string ScreenAttributes();

// Resets the grid, window, cursor, attribute and key queue to program start.
void ResetConsole();

}  // namespace tolven::platform
