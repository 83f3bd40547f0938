// A program's terminal output written on the local screen as plain text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/program_terminal.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

std::string Row(int y) {
  std::string row;
  for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(CellAt(x, y).ch);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(ProgramText, EscapeSequencesArePassedOverAndTextGoesToTheScreen) {
  util::ResetModuleStates();
  PlainTextWriter writer;
  // A coloured prompt, a window title, a cursor move, UTF-8 box and accent, a tab, a
  // backspace; split in the middle of a sequence and of a character.
  const std::string output =
      "\x1b]0;title\x07\x1b[1;32mroot\x1b[0m:\xE2\x94\x80\xC3"
      "\xA9\r\n\x1b[2Ka\tb\bc\x1b(Bd\x1bP+q\x1b\\e";
  writer.Write(output.substr(0, 20));
  writer.Write(output.substr(20));
  EXPECT_EQ(Row(1), "root:\xC4\x82");
  EXPECT_EQ(Row(2), "a       cde");
  util::ResetModuleStates();
}

// A shell that no console watches is hung up; one that ignores the hang-up is ended with
// SIGTERM after a grace period, and one that ignores that too with SIGKILL, so the door goes on.
TEST(ProgramTerminal, AProgramThatOutlastsItsHangUpIsEndedHarder) {
  const struct {
    const char* name;
    const char* traps;
  } cases[] = {
      {"ignores SIGHUP", "trap '' HUP"},
      {"ignores SIGHUP and SIGTERM", "trap '' HUP TERM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    util::ResetModuleStates();
    std::atomic<pid_t> program = -1;
    std::atomic<bool> returned = false;
    const std::string script = std::string(c.traps) + "; while :; do sleep 1; done";
    std::thread door([&] {
      RunOnConsoleTerminal(
          [&](const std::string& terminal) {
            const pid_t pid = ::fork();
            if (pid == 0) {
              ::setsid();
              const int fd = ::open(terminal.c_str(), O_RDWR);
              ::dup2(fd, 0);
              ::dup2(fd, 1);
              ::dup2(fd, 2);
              ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
              ::_exit(127);
            }
            program = pid;
            return pid;
          },
          true);
      returned = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!returned && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(returned) << "the door still waits for the program";
    if (!returned) ::kill(-program, SIGKILL);
    door.join();
    EXPECT_EQ(::kill(program, 0), -1) << "the program is gone";
  }
}

}  // namespace
}  // namespace tolven::platform
