// A caller on the door's standard streams, which are the controlling terminal (a modem getty or
// an SSH forced command): the sysop's console must not draw on that terminal, so the caller
// sees the door's screens and nothing of the sysop's status line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/list_board.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;

// Reads from the terminal's master side until `wanted` shows or the time is up.
bool ReadUntil(int master, std::string& seen, std::string_view wanted, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (seen.find(wanted) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return seen.find(wanted) != std::string::npos;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// What a caller on the door's pseudo-terminal saw, and how the door ended.
struct PtyCall {
  std::string seen;
  bool firstPageShown = false;
  int status = -1;
};

// The sample board's door in `bbs` run on a new 80 x 25 pseudo-terminal that is its standard
// streams, with DOOR_CONSOLE set to `console` (unset when null) and DOOR_CONSOLE_DIR to
// `consoleDir`: the caller waits for the first page and quits.
PtyCall CallOnPty(const fs::path& bbs, const char* console, const std::string& consoleDir) {
  PtyCall call;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    ADD_FAILURE() << "forkpty failed";
    return call;
  }
  if (child == 0) {
    if (chdir(bbs.c_str()) != 0) _exit(127);
    setenv("RA", bbs.c_str(), 1);
    setenv("TERM", "xterm", 1);
    unsetenv("DOOR_COM1");
    if (console != nullptr) {
      setenv("DOOR_CONSOLE", console, 1);
    } else {
      unsetenv("DOOR_CONSOLE");
    }
    setenv("DOOR_CONSOLE_DIR", consoleDir.c_str(), 1);
    execl("./tolven", "./tolven", static_cast<char*>(nullptr));
    _exit(127);
  }
  call.firstPageShown = ReadUntil(master, call.seen, "Page ", 10000);
  if (write(master, "q", 1) == 1) {
    ReadUntil(master, call.seen, "Thanks for using", 10000);
  } else {
    ADD_FAILURE() << "the caller's key was not written";
    kill(child, SIGKILL);
  }
  waitpid(child, &call.status, 0);
  close(master);
  return call;
}

TEST(ConsoleAndCaller, ACallerOnTheControllingTerminalNeverGetsTheSysopsScreen) {
  char pattern[] = "/tmp/tolven-stdio-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path bbs = pattern;
  test_support::InstallSampleBoard(bbs.string());

  const PtyCall call = CallOnPty(bbs, nullptr, "off");
  const std::string& seen = call.seen;
  EXPECT_TRUE(call.firstPageShown) << seen;
  EXPECT_TRUE(WIFEXITED(call.status) && WEXITSTATUS(call.status) == 0) << call.status;
  EXPECT_NE(seen.find("Last 30 Callers"), std::string::npos) << seen;
  // The status line (the caller's details and the help marker) stays the sysop's.
  EXPECT_EQ(seen.find("[F9]=Help"), std::string::npos) << seen;
  EXPECT_EQ(seen.find(" bps"), std::string::npos) << seen;
  fs::remove_all(bbs);
}

// A board that runs the door on one pseudo-terminal (standard input, output and error): the
// door's own diagnostic line, here about a console socket another door holds, goes into the log
// and never onto the caller's screen.
TEST(ConsoleAndCaller, DiagnosticsStayOffACallerOnStandardError) {
  char pattern[] = "/tmp/tolven-stderr-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path bbs = pattern;
  test_support::InstallSampleBoard(bbs.string());
  const fs::path consoleDir = bbs / "consoles";
  ASSERT_EQ(mkdir(consoleDir.c_str(), 0700), 0);
  // Another door on node 1 offers its console there.
  const int holder = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (consoleDir / "node1.sock").c_str());
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(holder, 4), 0);

  const PtyCall call = CallOnPty(bbs, "none", consoleDir.string());
  close(holder);
  const std::string& seen = call.seen;
  EXPECT_TRUE(call.firstPageShown) << seen;
  EXPECT_TRUE(WIFEXITED(call.status) && WEXITSTATUS(call.status) == 0) << call.status;
  EXPECT_EQ(seen.find("console"), std::string::npos) << seen;
  std::string log;
  for (const auto& entry : fs::directory_iterator(bbs)) {
    if (entry.path().extension() != ".LOG" && entry.path().extension() != ".log") continue;
    std::ifstream in(entry.path());
    log.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log.find("No console socket: another door on node 1 already offers its console"), std::string::npos) << log;
  fs::remove_all(bbs);
}

// The descriptors of `pid` on the terminal `terminal`, opened by its name or as /dev/tty.
int TerminalDescriptors(pid_t pid, const std::string& terminal) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (target == terminal || target == "/dev/tty") ++count;
  }
  return count;
}

// Which terminal the sysop's console takes, for a door whose caller is on a socket and which
// runs in a session with a controlling terminal: with DOOR_CONSOLE unset only when standard
// input is that terminal; DOOR_CONSOLE=tty takes it whatever standard input is.
TEST(ConsoleAndCaller, TheConsoleGoesToTheTerminalOnlyWhereTheSysopIs) {
  char pattern[] = "/tmp/tolven-console-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path bbs = pattern;
  test_support::InstallSampleBoard(bbs.string());

  const struct {
    bool inputIsTerminal;
    const char* console;  // nullptr: unset
    bool opensTerminal;
  } cases[] = {
      {false, nullptr, false},
      {true, nullptr, true},
      {false, "tty", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.inputIsTerminal ? "input on the terminal" : "input elsewhere") + ", DOOR_CONSOLE " +
                 (c.console ? c.console : "unset"));
    int link[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, link), 0);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    char terminal[256] = {};
    const pid_t child = forkpty(&master, terminal, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(bbs.c_str()) != 0 || dup2(link[1], 3) != 3) _exit(127);
      const int null = open("/dev/null", O_RDWR);
      if (!c.inputIsTerminal) dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      setenv("RA", bbs.c_str(), 1);
      setenv("TERM", "xterm", 1);
      setenv("DOOR_COM1", "fd:3", 1);
      setenv("DOOR_CONSOLE_DIR", "off", 1);
      if (c.console) {
        setenv("DOOR_CONSOLE", c.console, 1);
      } else {
        unsetenv("DOOR_CONSOLE");
      }
      execl("./tolven", "./tolven", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(link[1]);
    std::string caller, screen;
    EXPECT_TRUE(ReadUntil(link[0], caller, "Page ", 10000)) << caller;
    if (c.opensTerminal) ReadUntil(master, screen, "Page ", 10000);
    const int held = TerminalDescriptors(child, terminal) - (c.inputIsTerminal ? 1 : 0);
    EXPECT_EQ(held > 0, c.opensTerminal) << held << " descriptors on " << terminal;
    ASSERT_EQ(write(link[0], "q", 1), 1);
    ReadUntil(link[0], caller, "Thanks for using", 10000);
    int status = 0;
    waitpid(child, &status, 0);
    close(link[0]);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  fs::remove_all(bbs);
}

}  // namespace
}  // namespace tolven
