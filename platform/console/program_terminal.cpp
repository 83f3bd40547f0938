#include "platform/console/program_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/console/console.h"
#include "platform/console/presenter_socket.h"
#include "platform/dos/descriptor.h"
#include "platform/dos/dos.h"
#include "platform/dos/system_calls.h"

namespace tolven::platform {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr int kRelayWaitMilliseconds = 50;
// A program that is hung up and goes on (it ignores SIGHUP) gets SIGTERM after this, and
// SIGKILL after as long again, so that the door goes on in any case.
constexpr std::chrono::seconds kHangUpGrace{5};

// Hangs up the program's session, then ends it harder as it outlasts each grace period.
class SessionHangUp {
 public:
  explicit SessionHangUp(pid_t session) : session_(session) {}
  bool Started() const { return step_ > 0; }
  void Advance() {
    const auto now = std::chrono::steady_clock::now();
    if (step_ > 0 && (step_ > 2 || now - since_ < kHangUpGrace)) return;
    static constexpr int kSignals[] = {SIGHUP, SIGTERM, SIGKILL};
    // The program leads a session of its own: the whole session hears it.
    kill(-session_, kSignals[step_]);
    ++step_;
    since_ = now;
  }

 private:
  pid_t session_;
  int step_ = 0;
  std::chrono::steady_clock::time_point since_{};
};

void SetWindowSize(int master, std::pair<int, int> rowsAndColumns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rowsAndColumns.first);
  size.ws_col = static_cast<unsigned short>(rowsAndColumns.second);
  ioctl(master, TIOCSWINSZ, &size);
}

// Moves what the program wrote to the consoles and the local screen; false once the
// terminal has closed.
bool RelayOutput(int master, SocketConsole* consoles, PlainTextWriter& screen) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = sys::RetryOnInterrupt([&] { return sys::Read(master, buffer, sizeof buffer); });
    if (n > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(n));
      if (consoles) consoles->ProgramOutput(bytes);
      screen.Write(bytes);
      continue;
    }
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// What the consoles typed goes to the program; what its terminal cannot take now is dropped,
// as keys typed into a full keyboard buffer are.
void RelayInput(int master, SocketConsole& consoles, std::pair<int, int>& windowSize) {
  consoles.PollKeys();
  const std::string typed = consoles.TakeTyped();
  if (!typed.empty()) (void)!sys::Write(master, typed.data(), typed.size());
  if (consoles.WindowSize() != windowSize) {
    windowSize = consoles.WindowSize();
    SetWindowSize(master, windowSize);
  }
  consoles.FlushOutput();
}

}  // namespace

int RunOnConsoleTerminal(const std::function<pid_t(const std::string& terminalPath)>& start,
                         bool hangUpWithoutConsole) {
  sys::Descriptor terminal(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  const int master = terminal.Get();
  char slave[128];
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, slave, sizeof slave) != 0) {
    terminal.Reset();
    const pid_t child = start("/dev/null");
    if (child < 0) return -1;
    int status = 0;
    sys::RetryOnInterrupt([&] { return sys::Waitpid(child, &status, 0); });
    return dos::ExitCodeOfStatus(status);
  }
  SocketConsole* consoles = ActiveSocketConsole();
  std::pair<int, int> windowSize = consoles ? consoles->WindowSize() : std::pair{kScreenRows, kScreenColumns};
  SetWindowSize(master, windowSize);
  const pid_t child = start(slave);
  if (child < 0) return -1;
  sys::Fcntl(master, F_SETFL, O_NONBLOCK);
  if (consoles) consoles->BeginProgram();
  PlainTextWriter screen;
  SessionHangUp hangUp(child);
  int status = 0;
  for (;;) {
    const bool open = RelayOutput(master, consoles, screen);
    if (consoles) RelayInput(master, *consoles, windowSize);
    if (hangUp.Started() || (hangUpWithoutConsole && !(consoles && consoles->Attached()))) hangUp.Advance();
    if (sys::Waitpid(child, &status, WNOHANG) == child) {
      RelayOutput(master, consoles, screen);
      break;
    }
    pollfd waits[2] = {{open ? master : -1, POLLIN, 0}, {consoles ? consoles->InputFd() : -1, POLLIN, 0}};
    sys::Poll(waits, 2, kRelayWaitMilliseconds);
  }
  terminal.Reset();
  if (consoles) consoles->EndProgram();
  return dos::ExitCodeOfStatus(status);
}

void PlainTextWriter::Write(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Text:
        if (byte == kEscape) {
          state_ = State::Escape;
        } else {
          WriteTextByte(byte);
        }
        break;
      case State::Escape:
        // ESC [ opens a control sequence; ESC ] P ^ _ a string up to BEL or ESC \; ESC and
        // an intermediate byte (a character set designation, ESC ( B) take one more byte; any
        // other byte ends a two-byte escape.
        if (byte == '[') {
          state_ = State::Sequence;
        } else if (byte == ']' || byte == 'P' || byte == '^' || byte == '_') {
          state_ = State::String;
        } else if (byte >= 0x20 && byte <= 0x2F) {
          state_ = State::Designation;
        } else {
          state_ = State::Text;
        }
        break;
      case State::Designation: state_ = State::Text; break;
      case State::Sequence:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::Text;
        break;
      case State::String:
        if (byte == 0x07) state_ = State::Text;
        if (byte == kEscape) state_ = State::Escape;
        break;
    }
  }
}

void PlainTextWriter::WriteTextByte(std::uint8_t byte) {
  switch (byte) {
    case '\r':
    case '\n':
    case '\b': WriteChar(byte); return;
    case '\t': do { WriteChar(' ');
      } while ((WhereX() - 1) % 8 != 0);
      return;
    default: break;
  }
  if (byte < 0x20 || byte == 0x7F) return;
  if (const auto character = text_.Feed(byte)) {
    WriteChar(UnicodeToCp437(*character).value_or('?'));
  }
}

}  // namespace tolven::platform
