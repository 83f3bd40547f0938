// The sysop's console on the controlling terminal, drawn with ncurses (CursesGrid), with the
// terminal's key bytes, read straight from /dev/tty, decoded into PC keys. The alternate screen
// is never used, so the last picture stays on the terminal when the door ends or shells out.
//
// The terminal must never hold the door up, even when it takes nothing (a frozen terminal
// window, a stalled SSH session): ncurses writes into a pipe, and what it wrote goes on to the
// terminal without blocking. While the terminal has not taken the last picture, no new one is
// drawn; once it drains, the next picture brings it up to date. The terminal's modes are set
// here, without waiting for output to drain.
#include "platform/console/presenter_tty.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/curses_grid.h"
#include "platform/console/output_queue.h"
#include "platform/console/terminal_keys.h"
#include "platform/console/wait_sources.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform {
namespace {

// ncurses's output is collected from this pipe after every call that writes; one picture
// always fits.
constexpr int kPipeBytes = 1 << 20;

bool IsCallerLink(int ttyFd, int callerFd) {
  if (callerFd < 0) return false;
  struct stat tty {
  }, caller{};
  if (fstat(ttyFd, &tty) != 0 || fstat(callerFd, &caller) != 0) return false;
  if (tty.st_dev == caller.st_dev && tty.st_ino == caller.st_ino) return true;
  // /dev/tty is an alias: the caller's descriptor is our terminal when it is the session's
  // controlling terminal.
  return isatty(callerFd) && tcgetsid(callerFd) != -1;
}

std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// ncurses takes over SIGINT, SIGTERM, SIGTSTP and SIGWINCH when they are at their defaults;
// the program keeps its own handling of them, and follows the terminal's size itself (ncurses
// would ask its output, a pipe, for the size).
class SignalDispositions {
 public:
  SignalDispositions() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
  }
  void Restore() const {
    for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  static constexpr std::array<int, 5> kSignals = {SIGINT, SIGTERM, SIGTSTP, SIGQUIT, SIGWINCH};
  std::array<struct sigaction, 5> saved_{};
};

// Empties a terminfo string in place, so ncurses sends nothing for it.
void Silence(const char* capability) {
  char* value = tigetstr(capability);
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) value[0] = '\0';
}

// A terminfo string with its padding worked out, as bytes for the terminal.
std::string TerminalString(const std::string& capability) {
  static std::string out;
  out.clear();
  tputs(capability.c_str(), 1, [](int ch) {
    out += static_cast<char>(ch);
    return ch;
  });
  return out;
}

// The modes ncurses would set with raw(), noecho() and nonl(), set at once (TCSANOW): a
// terminal that takes no output must not hold the change up.
void SetKeyMode(int fd, const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
}

class TtyPresenter final : public Presenter, public WaitSource {
 public:
  TtyPresenter(int terminalFd, int inputFd, int pipeFd, FILE* output, FILE* input, SCREEN* screen, const termios& modes,
               bool utf8)
      : terminalFd_(terminalFd),
        inputFd_(inputFd),
        pipeFd_(pipeFd),
        output_(output),
        input_(input),
        screen_(screen),
        modes_(modes),
        grid_(utf8),
        keys_(TerminalKeyTable(TerminfoString), utf8),
        out_(terminalFd) {
    SetKeyMode(terminalFd_, modes_);
    Collect();
    AddWaitSource(this);
  }

  ~TtyPresenter() override {
    RemoveWaitSource(this);
    set_term(screen_);
    Refresh(false);
    endwin();
    Collect();
    tcsetattr(terminalFd_, TCSANOW, &modes_);
    LeaveCursorBelowPicture();
    delscreen(screen_);
    std::fclose(output_);
    std::fclose(input_);
    sys::Close(pipeFd_);
    sys::Close(terminalFd_);
  }

  void Refresh(bool force) override {
    if (suspended_) return;
    // The terminal has not taken the last picture yet: this one is skipped.
    if (!Collect()) return;
    grid_.FollowTerminalSize(terminalFd_);
    if (force) grid_.Invalidate();
    if (grid_.Draw(ScreenPicture(), Screen.cursorColumn, Screen.cursorRow)) refresh();
    MarkScreenShown();
    Collect();
  }

  // One read a poll, and none while kHeldTerminalKeys keys wait unread: what the sysop types
  // (or pastes) meanwhile waits in the terminal, and nothing is lost.
  void PollKeys() override {
    if (suspended_) return;
    if (inputFd_ >= 0 && Screen.pendingKeys.size() < kHeldTerminalKeys) {
      char buffer[256];
      const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(inputFd_, buffer, sizeof buffer); });
      if (n > 0) {
        keys_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), SteadyNow());
      } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        // End of input or a hung-up terminal: stop reading, so waits do not spin on it.
        inputFd_ = -1;
      }
    }
    PushKeys(keys_.Take(SteadyNow()));
  }

  void Beep() override {
    if (suspended_ || !out_.Empty()) return;
    beep();
    Collect();
  }

  // A program run from the door starts where the local cursor is, as it would on the PC's
  // screen (the door clears the screen first, so that is its top left corner).
  void Suspend() override {
    if (suspended_) return;
    endwin();
    Collect();
    tcsetattr(terminalFd_, TCSANOW, &modes_);
    MoveTerminalCursor(Screen.cursorRow - 1, Screen.cursorColumn - 1);
    suspended_ = true;
  }

  // What the terminal did not take before the program is stale now: the picture is drawn anew.
  void Resume() override {
    if (!suspended_) return;
    suspended_ = false;
    out_.Clear();
    SetKeyMode(terminalFd_, modes_);
    reset_prog_mode();
    keypad(stdscr, TRUE);
    grid_.Invalidate();
    Collect();
  }

  int InputFd() const override { return suspended_ || Screen.pendingKeys.size() >= kHeldTerminalKeys ? -1 : inputFd_; }

  // WaitSource: polls draw at most every 15 ms.
  void FlushOutput() override { RefreshConsole(false); }
  // Polls draw the console at most every 15 ms; before a wait it shows everything.
  void FlushBeforeWait() override { RefreshConsole(true); }
  // A lone ESC becomes a key once its time is up, and a picture the terminal has not taken
  // goes on when it takes more: both are looked at again within a tick.
  int WaitLimitMicroseconds() const override {
    return keys_.HoldsPartialKey() || !out_.Empty() ? kTickMicroseconds : -1;
  }

 private:
  // Moves what ncurses wrote on towards the terminal; true when the terminal has taken it all.
  bool Collect() {
    fflush(output_);
    char buffer[16384];
    for (;;) {
      const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(pipeFd_, buffer, sizeof buffer); });
      if (n <= 0) break;
      out_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // A terminal that has failed for good takes nothing more; its bytes are let go.
    if (!out_.Flush()) out_.Clear();
    return out_.Empty();
  }

  // endwin leaves the cursor on the terminal's last line: what follows the door (the shell's
  // prompt) starts on the line below the picture instead, or on the picture's last line
  // (the status line's, blank at the end) when the terminal is no taller, so the last screen
  // stays whole.
  void LeaveCursorBelowPicture() { MoveTerminalCursor(LINES > kScreenRows ? kScreenRows : LINES - 1, 0); }

  void MoveTerminalCursor(int row, int column) {
    const char* cursorAddress = tigetstr("cup");
    if (cursorAddress != nullptr && cursorAddress != reinterpret_cast<char*>(-1)) {
      out_.Append(TerminalString(tiparm(cursorAddress, row < 0 ? 0 : row, column < 0 ? 0 : column)));
    } else {
      out_.Append("\r\n");
    }
    out_.Flush();
  }

  int terminalFd_;
  int inputFd_;
  int pipeFd_;
  FILE* output_;
  FILE* input_;
  SCREEN* screen_;
  termios modes_;
  CursesGrid grid_;
  TerminalKeyDecoder keys_;
  OutputQueue out_;
  bool suspended_ = false;
};

}  // namespace

bool StandardInputIsControllingTerminal() { return isatty(STDIN_FILENO) == 1 && tcgetsid(STDIN_FILENO) != -1; }

std::unique_ptr<Presenter> MakeTtyPresenter(int callerFd) {
  const int terminalFd = sys::Open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (terminalFd < 0) return nullptr;
  // Keys are read on a descriptor of its own.
  const int inputFd = sys::Open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios modes{};
  int pipeFds[2] = {-1, -1};
  // A door started as a background job of the terminal runs without it: setting the
  // terminal up would stop the door (SIGTTOU) until the sysop brought it to the foreground.
  const bool background = tcgetpgrp(terminalFd) != getpgrp();
  if (inputFd < 0 || background || IsCallerLink(terminalFd, callerFd) || tcgetattr(terminalFd, &modes) != 0 ||
      pipe2(pipeFds, O_CLOEXEC) != 0) {
    sys::Close(terminalFd);
    if (inputFd >= 0) sys::Close(inputFd);
    return nullptr;
  }
  sys::Fcntl(pipeFds[1], F_SETPIPE_SZ, kPipeBytes);
  sys::Fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
  FILE* output = fdopen(pipeFds[1], "w");
  FILE* input = fdopen(inputFd, "r");
  auto giveUp = [&] {
    output ? std::fclose(output) : sys::Close(pipeFds[1]);
    input ? std::fclose(input) : sys::Close(inputFd);
    sys::Close(pipeFds[0]);
    sys::Close(terminalFd);
    return nullptr;
  };
  if (!output || !input) return giveUp();
  const bool utf8 = LocaleIsUtf8();
  const SignalDispositions signals;
  SCREEN* screen = newterm(nullptr, output, input);
  signals.Restore();
  if (!screen) return giveUp();
  typeahead(-1);
  keypad(stdscr, TRUE);
  // newterm has queued the switch to the alternate screen: send it out, switch back at
  // once, and empty both strings, so that neither a shell nor the door's end takes the
  // picture away. The main screen is then cleared on the first drawing.
  refresh();
  if (const auto leave = TerminfoString("rmcup")) {
    const std::string bytes = TerminalString(*leave);
    (void)!sys::Write(pipeFds[1], bytes.data(), bytes.size());
  }
  Silence("smcup");
  Silence("rmcup");
  clearok(curscr, TRUE);
  return std::make_unique<TtyPresenter>(terminalFd, inputFd, pipeFds[0], output, input, screen, modes, utf8);
}

}  // namespace tolven::platform
