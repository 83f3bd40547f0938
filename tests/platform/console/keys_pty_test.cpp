// The sysop console on a real pseudo-terminal: a child process whose controlling terminal
// is the pty's slave starts the presenter as the door does, and reports the PC keys it reads
// through a pipe while the test types xterm's sequences on the master side.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/console_start.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

constexpr std::size_t kKeyBytes = 16;

[[noreturn]] void RunChild(int reportFd) {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("DOOR_CONSOLE", "tty", 1);
  // The slave is also standard input: as the caller's link it must not be taken.
  StartConsole(STDIN_FILENO);
  const char refused = ActivePresenter() == nullptr ? 'N' : 'Y';
  StopConsole();
  StartConsole(-1);
  const char started = ActivePresenter() != nullptr ? 'P' : '-';
  const char hello[3] = {refused, started, 'R'};
  WriteText("Hello \xC4\xC4");
  RefreshConsole(true);
  // A DOS shell: the terminal is handed over and taken back, the picture comes back.
  SuspendConsole();
  (void)!write(STDOUT_FILENO, "SHELL", 5);
  ResumeConsole();
  (void)!write(reportFd, hello, sizeof hello);
  if (started == 'P') {
    for (std::size_t i = 0; i < kKeyBytes; ++i) {
      const char key = static_cast<char>(ReadKey());
      (void)!write(reportFd, &key, 1);
    }
  }
  StopConsole();
  _exit(0);
}

class PtyConsole : public ::testing::Test {
 protected:
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    util::ResetModuleStates();
  }

  // Starts `child` on a new 100 x 30 pseudo-terminal; it reports on the pipe whose reading end
  // is returned (-1 when there is no child).
  int StartChild(void (*child)(int reportFd)) {
    int report[2];
    if (pipe(report) != 0) return -1;
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 100;
    child_ = forkpty(&master_, nullptr, nullptr, &size);
    if (child_ == 0) {
      close(report[0]);
      child(report[1]);
    }
    close(report[1]);
    if (child_ < 0) {
      close(report[0]);
      return -1;
    }
    return report[0];
  }

  // Reads what the child draws and what it reports until `report` holds `want` bytes.
  bool Collect(int reportFd, std::string& report, std::size_t want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (report.size() < want && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {reportFd, POLLIN, 0}};
      if (poll(fds, 2, 100) <= 0) continue;
      char buffer[4096];
      if (fds[0].revents & POLLIN) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) drawn_.append(buffer, static_cast<std::size_t>(n));
      }
      if (fds[1].revents & POLLIN) {
        const ssize_t n = read(reportFd, buffer, want - report.size());
        if (n <= 0) return false;
        report.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return report.size() == want;
  }

  void DrainUntilExit() {
    char buffer[4096];
    for (;;) {
      pollfd fd = {master_, POLLIN, 0};
      if (poll(&fd, 1, 2000) <= 0) break;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      drawn_.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
    exitStatus_ = status;
  }

  pid_t child_ = -1;
  int master_ = -1;
  std::string drawn_;
  int exitStatus_ = -1;
};

TEST_F(PtyConsole, XtermKeysArriveAsPcKeysAndThePictureStaysOnTheMainScreen) {
  const int reportFd = StartChild(RunChild);
  ASSERT_GE(reportFd, 0);

  std::string hello;
  ASSERT_TRUE(Collect(reportFd, hello, 3)) << "no answer from the child";
  EXPECT_EQ(hello[0], 'N') << "the caller's terminal was taken as the console";
  ASSERT_EQ(hello[1], 'P') << "no presenter on the pty";

  // F1, F10, Alt-F1, Up, Home, Delete, Alt-H, Alt-L as xterm sends them in keypad mode.
  for (const char* sequence : {"\x1bOP", "\x1b[21~", "\x1b[1;3P", "\x1bOA", "\x1bOH", "\x1b[3~", "\x1bh", "\x1bl"}) {
    ASSERT_EQ(write(master_, sequence, std::char_traits<char>::length(sequence)),
              static_cast<ssize_t>(std::char_traits<char>::length(sequence)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::string keys;
  ASSERT_TRUE(Collect(reportFd, keys, kKeyBytes)) << "keys so far: " << ::testing::PrintToString(keys);
  EXPECT_EQ(keys, std::string("\0\x3B\0\x44\0\x68\0\x48\0\x47\0\x53\0\x23\0\x26", kKeyBytes));
  close(reportFd);
  DrainUntilExit();
  EXPECT_TRUE(WIFEXITED(exitStatus_) && WEXITSTATUS(exitStatus_) == 0);

  // The grid is drawn with code page 437 glyphs, keypad transmit mode is on, and the
  // terminal is back on its main screen before the picture is drawn and stays there.
  const std::size_t helloAt = drawn_.find("Hello");
  ASSERT_NE(helloAt, std::string::npos) << ::testing::PrintToString(drawn_);
  EXPECT_NE(drawn_.find("\xE2\x94\x80\xE2\x94\x80", helloAt), std::string::npos);
  EXPECT_NE(drawn_.find("\x1b[?1h"), std::string::npos);
  // After the shell the whole picture is drawn again, in keypad transmit mode.
  const std::size_t shellAt = drawn_.find("SHELL");
  ASSERT_NE(shellAt, std::string::npos);
  EXPECT_NE(drawn_.find("Hello", shellAt), std::string::npos);
  EXPECT_NE(drawn_.find("\x1b[?1h", shellAt), std::string::npos);
  const std::size_t lastEnter = drawn_.rfind("\x1b[?1049h");
  const std::size_t lastLeave = drawn_.rfind("\x1b[?1049l");
  if (lastEnter != std::string::npos) {
    ASSERT_NE(lastLeave, std::string::npos);
    EXPECT_LT(lastEnter, lastLeave);
    EXPECT_LT(lastLeave, helloAt);
  }
}

constexpr std::size_t kPasted = 20000;

// Polls for keys for a while without reading any, reports the most it held, then reads the
// whole paste and reports that it came complete.
[[noreturn]] void RunPasteChild(int reportFd) {
  setenv("TERM", "xterm", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("DOOR_CONSOLE", "tty", 1);
  StartConsole(-1);
  (void)!write(reportFd, "R", 1);
  std::size_t most = 0;
  for (int i = 0; i < 2000; ++i) {
    KeyPressed();
    most = std::max(most, Screen.pendingKeys.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  char held[16];
  std::snprintf(held, sizeof held, "%08zu", most);
  (void)!write(reportFd, held, 8);
  std::size_t read = 0;
  while (read < kPasted && ReadKey() == 'a') ++read;
  (void)!write(reportFd, read == kPasted ? "D" : "L", 1);
  StopConsole();
  _exit(0);
}

// A paste far larger than the keys the door holds: the terminal is read only while fewer than
// kHeldTerminalKeys keys wait, and the rest waits in the terminal, so nothing is lost.
TEST_F(PtyConsole, APasteWaitsInTheTerminalWhileTheDoorHoldsEnoughKeys) {
  const int reportFd = StartChild(RunPasteChild);
  ASSERT_GE(reportFd, 0);
  std::string answer;
  ASSERT_TRUE(Collect(reportFd, answer, 1)) << "no answer from the child";
  const int writer = dup(master_);
  std::thread paste([writer] {
    const std::string bytes(kPasted, 'a');
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = write(writer, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(writer);
  });
  ASSERT_TRUE(Collect(reportFd, answer, 9)) << answer;
  const std::size_t most = std::stoul(answer.substr(1, 8));
  EXPECT_LE(most, kHeldTerminalKeys + 256) << "keys held at once";
  EXPECT_GT(most, 0u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answer.size() < 10 && std::chrono::steady_clock::now() < deadline) Collect(reportFd, answer, 10);
  paste.join();
  EXPECT_EQ(answer.substr(9), "D") << "the paste did not arrive whole";
  close(reportFd);
  DrainUntilExit();
}

}  // namespace
}  // namespace tolven::platform
