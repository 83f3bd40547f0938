/*
 * Runs a Python script as a child process that plays the caller's terminal on descriptor 3, and
 * steers it through two pipes. A command goes out as one line and its answer comes back as a known
 * number of lines, both handled by Ask, on which the other requests are built. Text inside
 * commands is sent in hex, so blanks and line ends cannot break a line. The destructor ends the
 * child and collects it.
 */
#include "tests/support/answering_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace tolven::test_support {
namespace {

// ESC [ becomes "1b5b". Empty input gives "00", so that the argument is not missing from the
// command line. The cast to unsigned matters: a negative char would give a negative index.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex.empty() ? "00" : hex;
}

}  // namespace

// Takes over `callerEnd`: the parent closes its copy after the fork, so the caller must not use or
// close it again.
AnsweringTerminal::AnsweringTerminal(int callerEnd, const AnsweringTerminalOptions& options) {
  // A terminal that died must fail the test, not end it.
  ::signal(SIGPIPE, SIG_IGN);
  // `in` becomes the child's standard input and `out` its standard output. The pipe ends close on
  // exec, but the copies made by dup2 stay open.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> args = {"/usr/bin/python3",
                                   std::string(TOLVEN_SOURCE_DIR) + "/tests/support/answering_terminal.py",
                                   "--fd",
                                   "3",
                                   "--kind",
                                   options.kind,
                                   "--answer",
                                   options.answer,
                                   "--late-ms",
                                   std::to_string(options.lateMilliseconds)};
  if (!options.typeDuringProbe.empty()) {
    args.emplace_back("--type");
    args.push_back(Hex(options.typeDuringProbe));
  }
  if (options.light) args.emplace_back("--light");
  // The pointers lead into `args`, which must not change from here on. execv needs the null
  // pointer at the end.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    // dup2 of 3 onto itself would do nothing and leave a close-on-exec flag in place, so the flag
    // is cleared directly.
    if (callerEnd == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(callerEnd, 3);  // the copy is not closed on exec
    }
    ::close_range(4, ~0u, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(callerEnd);
  toTerminal_ = in[1];
  fromTerminal_ = out[0];
}

AnsweringTerminal::~AnsweringTerminal() {
  if (toTerminal_ >= 0) {
    const std::string quit = "quit\n";
    static_cast<void>(::write(toTerminal_, quit.data(), quit.size()));
    ::close(toTerminal_);
  }
  if (fromTerminal_ >= 0) ::close(fromTerminal_);
  if (pid_ > 0) {
    // Allows the child about 2 seconds, 100 times 20 ms, to quit by itself before it is killed.
    // The waitpid after the kill keeps a zombie from staying behind.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      ::usleep(20000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Returns exactly `lines` lines with their line ends, or an empty string if writing, waiting or
// reading fails. Bytes beyond the last wanted line stay in `buffered_` for the next call. The 30
// seconds count anew for each wait.
std::string AnsweringTerminal::Ask(const std::string& command, int lines) {
  const std::string line = command + "\n";
  if (::write(toTerminal_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return {};
  std::string answer;
  for (int got = 0; got < lines;) {
    if (const std::size_t end = buffered_.find('\n'); end != std::string::npos) {
      answer += buffered_.substr(0, end + 1);
      buffered_.erase(0, end + 1);
      ++got;
      continue;
    }
    pollfd p{fromTerminal_, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return {};
    char buffer[8192];
    const ssize_t n = ::read(fromTerminal_, buffer, sizeof buffer);
    if (n <= 0) return {};
    buffered_.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

// Ask gives up after 30 seconds without output, so a longer timeout is not waited out.
bool AnsweringTerminal::WaitFor(std::string_view text, int count, std::chrono::milliseconds timeout) {
  return Ask("wait " + Hex(text) + " " + std::to_string(count) + " " + std::to_string(timeout.count()), 1) == "ok\n";
}

// The answer line is read although it is not used; left in the pipe, it would be taken for the
// answer to the next command.
void AnsweringTerminal::Type(std::string_view keys) { Ask("send " + Hex(keys), 1); }

TerminalPicture AnsweringTerminal::Picture() {
  const std::string both = Ask("screen", 50);
  std::size_t split = 0;
  for (int i = 0; i < 25 && split != std::string::npos; ++i) split = both.find('\n', split) + 1;
  return {both.substr(0, split), both.substr(split)};
}

std::string AnsweringTerminal::CursorAttributes() {
  std::string line = Ask("attrs", 1);
  if (!line.empty()) line.pop_back();
  return line;
}

}  // namespace tolven::test_support
