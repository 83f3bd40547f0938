// The sysop's console on the controlling terminal: ncurses draws the grid at the top left
// (code page 437 glyphs as Unicode in a UTF-8 locale, the line-drawing set and ASCII
// look-alikes otherwise; the 16 PC colours; blink), and the terminal's key bytes, read
// straight from /dev/tty, are decoded into PC keys. The alternate screen is never used, so
// the last picture stays on the terminal when the door ends or shells out.
#include "platform/console/presenter_tty.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console/cp437.h"
#include "platform/console/terminal_keys.h"
#include "platform/console/wait_sources.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform {
namespace {

// PC colour numbers (blue 1, green 2, red 4) to curses colour numbers (red 1, green 2, blue 4).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

// ASCII look-alikes of the glyphs without a line-drawing form, 00h-1Fh and 80h-FFh.
constexpr std::string_view kControlLookAlikes = " OO*****o0o0!!!*><|!PS_|^v><L-^v";
constexpr std::string_view kHighLookAlikes =
    "CueaaaaceeeiiiAA"  // 80-8F
    "EaAooouuyOUcLYPf"  // 90-9F
    "aiounNao?--42!<>"  // A0-AF
    "################"  // B0-BF (box drawing: line-drawing set)
    "################"  // C0-CF
    "################"  // D0-DF
    "aBGpSsmtFTOdinEn"  // E0-EF
    "=+><()/~o..vn2# ";  // F0-FF

chtype LineDrawingGlyph(std::uint8_t ch) {
  switch (ch) {
    case 0x04: return ACS_DIAMOND;
    case 0x07: case 0xF9: case 0xFA: case 0xFE: return ACS_BULLET;
    case 0x18: return ACS_UARROW;
    case 0x19: return ACS_DARROW;
    case 0x1A: return ACS_RARROW;
    case 0x1B: return ACS_LARROW;
    case 0x9C: return ACS_STERLING;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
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
  if (ch < 0x20) return static_cast<unsigned char>(kControlLookAlikes[ch]);
  if (ch == 0x7F) return '^';
  if (ch >= 0x80) return static_cast<unsigned char>(kHighLookAlikes[ch - 0x80]);
  return ch;
}

bool IsCallerLink(int ttyFd, int callerFd) {
  if (callerFd < 0) return false;
  struct stat tty {}, caller {};
  if (fstat(ttyFd, &tty) != 0 || fstat(callerFd, &caller) != 0) return false;
  if (tty.st_dev == caller.st_dev && tty.st_ino == caller.st_ino) return true;
  // /dev/tty is an alias: the caller's descriptor is our terminal when it is the session's
  // controlling terminal.
  return isatty(callerFd) && tcgetsid(callerFd) != -1;
}

std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// ncurses takes over SIGINT, SIGTERM and SIGTSTP when they are at their defaults; the
// program keeps its own handling of them.
class SignalDispositions {
 public:
  SignalDispositions() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void Restore() const {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGTSTP, SIGQUIT};
  std::array<struct sigaction, 4> saved_{};
};

// Empties a terminfo string in place, so ncurses sends nothing for it.
void Silence(const char* capability) {
  char* value = tigetstr(capability);
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) value[0] = '\0';
}

// Sends a terminfo string straight to the terminal, past ncurses's output buffer.
void WriteTerminalString(int fd, const std::string& capability) {
  static std::string out;
  out.clear();
  tputs(capability.c_str(), 1, [](int ch) {
    out += static_cast<char>(ch);
    return ch;
  });
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Write(fd, out.data() + done, out.size() - done); });
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

std::optional<std::string> TerminfoString(std::string_view name) {
  char* value = tigetstr(std::string(name).c_str());
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return std::nullopt;
  return std::string(value);
}

class TtyPresenter final : public Presenter, public WaitSource {
 public:
  TtyPresenter(int outputFd, int inputFd, FILE* output, FILE* input, SCREEN* screen, bool utf8)
      : outputFd_(outputFd), inputFd_(inputFd), output_(output), input_(input), screen_(screen),
        utf8_(utf8), keys_(TerminalKeyTable(TerminfoString), utf8) {
    SetUpColours();
    AddWaitSource(this);
  }

  ~TtyPresenter() override {
    RemoveWaitSource(this);
    set_term(screen_);
    Refresh(false);
    endwin();
    LeaveCursorBelowPicture();
    delscreen(screen_);
    std::fclose(output_);
    std::fclose(input_);
  }

  void Refresh(bool force) override {
    if (suspended_) return;
    // A resized terminal is noticed here rather than through ncurses's SIGWINCH handling,
    // which only acts on the next update.
    winsize size{};
    if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
        (size.ws_row != LINES || size.ws_col != COLS)) {
      resizeterm(size.ws_row, size.ws_col);
    }
    if (force || LINES != drawnLines_ || COLS != drawnColumns_) {
      drawnValid_ = false;
      drawnLines_ = LINES;
      drawnColumns_ = COLS;
      clearok(curscr, TRUE);
    }
    const int shownRows = std::min(kScreenRows, LINES);
    const int shownColumns = std::min(kScreenColumns, COLS);
    bool changed = false;
    if (Screen.dirty || !drawnValid_) {
      for (int y = 0; y < shownRows; ++y) {
        for (int x = 0; x < shownColumns; ++x) {
          const std::size_t index = static_cast<std::size_t>(y * kScreenColumns + x);
          const Cell cell = Screen.cells[index];
          if (drawnValid_ && drawn_[index] == cell) continue;
          drawn_[index] = cell;
          DrawCell(y, x, cell);
          changed = true;
        }
      }
      Screen.dirty = false;
      drawnValid_ = true;
    }
    const int cursorRow = std::min(Screen.cursorRow, shownRows) - 1;
    const int cursorColumn = std::min(Screen.cursorColumn, shownColumns) - 1;
    if (changed || cursorRow != drawnCursorRow_ || cursorColumn != drawnCursorColumn_) {
      move(cursorRow, cursorColumn);
      drawnCursorRow_ = cursorRow;
      drawnCursorColumn_ = cursorColumn;
      refresh();
    }
  }

  void PollKeys() override {
    if (suspended_) return;
    if (inputFd_ >= 0) {
      char buffer[256];
      for (;;) {
        const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(inputFd_, buffer, sizeof buffer); });
        if (n > 0) {
          keys_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), SteadyNow());
          continue;
        }
        // End of input or a hung-up terminal: stop reading, so waits do not spin on it.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) inputFd_ = -1;
        break;
      }
    }
    PushKeys(keys_.Take(SteadyNow()));
  }

  void Beep() override {
    if (!suspended_) beep();
  }

  // A program run from the door starts where the local cursor is, as it would on the PC's
  // screen (the door clears the screen first, so that is its top left corner).
  void Suspend() override {
    if (suspended_) return;
    endwin();
    MoveTerminalCursor(Screen.cursorRow - 1, Screen.cursorColumn - 1);
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    reset_prog_mode();
    keypad(stdscr, TRUE);
  }

  int InputFd() const override { return suspended_ ? -1 : inputFd_; }

  // WaitSource: polls draw at most every 15 ms.
  void FlushOutput() override { RefreshConsole(false); }

 private:
  // endwin leaves the cursor on the terminal's last line: what follows the door (the shell's
  // prompt) starts on the line below the picture instead, or on the picture's last line
  // (the status line's, blank at the end) when the terminal is no taller, so the last screen
  // stays whole.
  void LeaveCursorBelowPicture() const {
    MoveTerminalCursor(LINES > kScreenRows ? kScreenRows : LINES - 1, 0);
  }

  void MoveTerminalCursor(int row, int column) const {
    const char* cursorAddress = tigetstr("cup");
    if (cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1)) {
      WriteTerminalString(outputFd_, tiparm(cursorAddress, row < 0 ? 0 : row, column < 0 ? 0 : column));
    } else {
      WriteTerminalString(outputFd_, "\r\n");
    }
  }

  void SetUpColours() {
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
        init_pair(static_cast<short>(pair), foreground, kCursesColour[bg]);
      }
    }
  }

  // Pair 0 is the terminal's own default colours, so the pairs count from 1. A terminal with
  // 8 colours has 64 pairs (63 usable) for 64 combinations: black on black takes the place
  // of magenta on magenta, which is only ever seen as light magenta on magenta and is drawn
  // as white on magenta.
  static constexpr int kSharedColour = 5;
  int PairOf(int fg, int bg) const {
    if (sixteen_) return 1 + fg * 8 + bg;
    fg &= 7;
    if (fg == 0 && bg == 0) return kSharedColour * 8 + kSharedColour;
    if (fg == kSharedColour && bg == kSharedColour) return 7 * 8 + kSharedColour;
    return fg * 8 + bg;
  }

  void DrawCell(int y, int x, Cell cell) {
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

  int outputFd_;
  int inputFd_;
  FILE* output_;
  FILE* input_;
  SCREEN* screen_;
  bool utf8_;
  TerminalKeyDecoder keys_;
  bool colours_ = false, sixteen_ = false;
  bool suspended_ = false;
  std::array<Cell, kScreenColumns * kScreenRows> drawn_{};
  bool drawnValid_ = false;
  int drawnLines_ = -1, drawnColumns_ = -1;
  int drawnCursorRow_ = -1, drawnCursorColumn_ = -1;
};

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::unique_ptr<Presenter> MakeTtyPresenter(int callerFd) {
  const int outputFd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (outputFd < 0) return nullptr;
  // Keys are read on a descriptor of its own, so that only reading is non-blocking.
  const int inputFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (inputFd < 0 || IsCallerLink(outputFd, callerFd)) {
    close(outputFd);
    if (inputFd >= 0) close(inputFd);
    return nullptr;
  }
  FILE* output = fdopen(outputFd, "w");
  FILE* input = fdopen(inputFd, "r");
  if (!output || !input) {
    output ? std::fclose(output) : close(outputFd);
    input ? std::fclose(input) : close(inputFd);
    return nullptr;
  }
  const bool utf8 = LocaleIsUtf8();
  const SignalDispositions signals;
  SCREEN* screen = newterm(nullptr, output, input);
  signals.Restore();
  if (!screen) {
    std::fclose(output);
    std::fclose(input);
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  typeahead(-1);
  keypad(stdscr, TRUE);
  // newterm has queued the switch to the alternate screen: send it out, switch back at
  // once, and empty both strings, so that neither a shell nor the door's end takes the
  // picture away. The main screen is then cleared on the first drawing.
  refresh();
  if (const auto leave = TerminfoString("rmcup")) WriteTerminalString(outputFd, *leave);
  Silence("smcup");
  Silence("rmcup");
  clearok(curscr, TRUE);
  return std::make_unique<TtyPresenter>(outputFd, inputFd, output, input, screen, utf8);
}

}  // namespace tolven::platform
