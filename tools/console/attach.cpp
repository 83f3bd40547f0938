/*
 * Shows a door in this terminal: it sets up curses, sends the window size and the attach request,
 * then loops over typed bytes and door messages until a detach or the door's end. programRunning_
 * splits the work into two modes, and Handle switches between them. Without a program, curses
 * draws the received pictures and typed bytes pass through the key decoder. With one, curses is
 * suspended and bytes go both ways undecoded.
 */
#include "tools/console/attach.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "platform/console/curses_grid.h"
#include "platform/console/terminal_keys.h"
#include "platform/dos/system_calls.h"
#include "tools/console/door_link.h"

namespace tolven::console {
namespace {

using namespace std::chrono_literals;
namespace wire = platform::wire;

constexpr char kCommandKey = 0x1D;  // Ctrl-]
constexpr std::string_view kHint = "tolven-console: Ctrl-] then d detaches, c chats with the caller";

std::chrono::milliseconds SteadyNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

class AttachedConsole {
 public:
  AttachedConsole(int node, DoorLink& door) : node_(node), door_(door), utf8_(platform::LocaleIsUtf8()) {}

  int Run() {
    // Has to come before initscr, which changes the modes. MakeRaw builds on this copy, and it is
    // put back if the loop ends while a program runs.
    tcgetattr(STDIN_FILENO, &shellModes_);
    initscr();
    // With raw, Ctrl-C and Ctrl-Z arrive as bytes for the door instead of stopping this tool.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    grid_.emplace(utf8_);
    keys_.emplace(platform::TerminalKeyTable(platform::TerminfoString), utf8_);
    SendWindowSize();
    door_.Send(wire::Type::Attach);
    while (!done_) {
      // A partial key has to be settled after a short delay. Otherwise the loop wakes every 250
      // ms, so that a resized window is noticed without any input.
      const int wait = keys_->HoldsPartialKey() ? static_cast<int>(platform::kAltKeyDelay.count()) : 250;
      pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {door_.Fd(), POLLIN, 0}};
      platform::sys::Poll(waits, 2, wait);
      // The loop is not left here: messages that arrived before the close are still handled below,
      // and ended_ becomes done_ at the end of the pass.
      if (waits[1].revents != 0 && !door_.ReadAvailable()) ended_ = true;
      while (auto message = door_.Take()) Handle(*message);
      // A hangup or error on the terminal also leads here; the read then fails or gives nothing,
      // which ends the loop.
      if (waits[0].revents != 0) ReadTerminal();
      // Asked on each pass and not just after input, because a held partial key comes free by the
      // passing of time.
      if (!programRunning_) SendKeys(keys_->Take(SteadyNow()));
      FollowWindowSize();
      if (ended_) done_ = true;
    }
    // During a program endwin has already been called, so only the shell's modes remain to be
    // restored.
    if (programRunning_)
      tcsetattr(STDIN_FILENO, TCSANOW, &shellModes_);
    else
      endwin();
    std::printf(ended_ ? "\nThe door on node %d has ended.\n" : "\nDetached from node %d; the door goes on.\n", node_);
    return 0;
  }

 private:
  void Handle(const wire::Message& message) {
    switch (message.type) {
      case wire::Type::Screen:
        if (const auto picture = wire::DecodeScreen(message.payload)) {
          picture_ = *picture;
          havePicture_ = true;
          Draw();
        }
        break;
      case wire::Type::Bell:
        if (!programRunning_) beep();
        break;
      case wire::Type::ProgramStart:
        // A second start must not run def_prog_mode again, or the program's raw modes would be
        // saved as those of curses.
        if (programRunning_) break;
        programRunning_ = true;
        // Saved before endwin, so that reset_prog_mode can bring the curses modes back when the
        // program ends.
        def_prog_mode();
        endwin();
        MakeRaw();
        break;
      case wire::Type::ProgramOutput:
        if (programRunning_) WriteAll(message.payload);
        break;
      case wire::Type::ProgramEnd:
        if (!programRunning_) break;
        programRunning_ = false;
        reset_prog_mode();
        // The program wrote to the terminal without curses knowing, so the grid's record of what
        // is shown no longer holds.
        grid_->Invalidate();
        Draw();
        break;
      case wire::Type::DoorEnded: ended_ = true; break;
      default: break;
    }
  }

  void Draw() {
    // Pictures that arrive during a program are kept but not drawn; the draw at ProgramEnd shows
    // the latest one.
    if (programRunning_ || !havePicture_) return;
    grid_->FollowTerminalSize(STDOUT_FILENO);
    // The hint goes in the first row below the door's screen, so the terminal needs at least one
    // row more than that screen.
    const bool hintFits = LINES > platform::kScreenRows;
    if (hintFits) {
      mvaddnstr(platform::kScreenRows, 0, kHint.data(), static_cast<int>(kHint.size()));
      clrtoeol();
    }
    grid_->Draw(picture_.cells, picture_.cursorColumn, picture_.cursorRow);
    refresh();
  }

  // Ctrl-] starts a command: d detaches, c asks the door for a chat with the caller, a second
  // Ctrl-] is sent as one, anything else is dropped with it.
  void ReadTerminal() {
    char buffer[1024];
    const ssize_t n = platform::sys::Read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      done_ = true;
      return;
    }
    std::string forward;
    for (ssize_t i = 0; i < n; ++i) {
      const char ch = buffer[i];
      if (commandPending_) {
        commandPending_ = false;
        if (ch == 'd' || ch == 'D') {
          // What was typed ahead of the command in the same read is still forwarded below: "ab",
          // Ctrl-], "d" sends "ab" and then detaches.
          done_ = true;
          break;
        }
        if ((ch == 'c' || ch == 'C') && !programRunning_) door_.Send(wire::Type::Chat);
        if (ch == kCommandKey) forward += ch;
        continue;
      }
      if (ch == kCommandKey) {
        // Kept in a member, as the command key and its letter may come in separate reads.
        commandPending_ = true;
        continue;
      }
      forward += ch;
    }
    if (forward.empty()) return;
    if (programRunning_) {
      door_.Send(wire::Type::Typed, forward);
    } else {
      keys_->Feed(forward, SteadyNow());
    }
  }

  void SendKeys(const std::string& keys) {
    if (!keys.empty()) door_.Send(wire::Type::Keys, keys);
  }

  void FollowWindowSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    if (size.ws_row == windowRows_ && size.ws_col == windowColumns_) return;
    SendWindowSize();
    Draw();
  }

  void SendWindowSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    // Remembered for the comparison in FollowWindowSize, which otherwise would send and redraw on
    // each pass.
    windowRows_ = size.ws_row;
    windowColumns_ = size.ws_col;
    door_.Send(wire::Type::WindowSize, wire::EncodeWindowSize(windowRows_, windowColumns_));
  }

  // The program's terminal does the echoing and the line editing: this one passes bytes.
  void MakeRaw() {
    termios modes = shellModes_;
    cfmakeraw(&modes);
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  }

  // A write may take only part of the bytes, so it repeats with the rest; on an error the rest is
  // dropped.
  static void WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = platform::sys::Write(STDOUT_FILENO, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  int node_;
  // Not owned: the link must outlive this object.
  DoorLink& door_;
  bool utf8_;
  std::optional<platform::CursesGrid> grid_;
  std::optional<platform::TerminalKeyDecoder> keys_;
  termios shellModes_{};
  wire::ScreenPicture picture_;
  bool havePicture_ = false;
  bool programRunning_ = false;
  bool commandPending_ = false;
  bool done_ = false, ended_ = false;
  int windowRows_ = 0, windowColumns_ = 0;
};

}  // namespace

int Attach(int node, DoorLink& door) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tolven-console: attaching needs a terminal\n");
    return 1;
  }
  return AttachedConsole(node, door).Run();
}

}  // namespace tolven::console
