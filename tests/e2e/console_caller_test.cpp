// A caller on the door's standard streams, which are the controlling terminal (a modem getty or
// an SSH forced command): the sysop's console must not draw on that terminal, so the caller
// sees the door's screens and nothing of the sysop's status line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/lib/sample_bbs.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;

// Makes the sample's local call a 19200 bps call on COM1.
void MakeRemoteCall(const fs::path& bbs) {
  std::fstream drop(bbs / "EXITINFO.BBS", std::ios::in | std::ios::out | std::ios::binary);
  drop.seekp(0);
  drop.put('\x00').put('\x4b');
  std::ifstream in(bbs / "DORINFO1.DEF", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  if (const std::size_t at = text.find("COM0\r\n"); at != std::string::npos) text.replace(at, 6, "COM1\r\n");
  std::ofstream(bbs / "DORINFO1.DEF", std::ios::binary | std::ios::trunc) << text;
}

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

TEST(ConsoleAndCaller, ACallerOnTheControllingTerminalNeverGetsTheSysopsScreen) {
  char pattern[] = "/tmp/tolven-stdio-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path bbs = pattern;
  tools::WriteSampleBbs(bbs.string());
  fs::copy_file(fs::path(TOLVEN_BINARY_DIR) / "tolven", bbs / "tolven");
  MakeRemoteCall(bbs);

  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(bbs.c_str()) != 0) _exit(127);
    setenv("RA", bbs.c_str(), 1);
    setenv("TERM", "xterm", 1);
    unsetenv("DOOR_COM1");
    unsetenv("DOOR_CONSOLE");
    setenv("DOOR_CONSOLE_DIR", "off", 1);
    execl("./tolven", "./tolven", static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string seen;
  EXPECT_TRUE(ReadUntil(master, seen, "Page ", 10000)) << seen;
  ASSERT_EQ(write(master, "q", 1), 1);
  ReadUntil(master, seen, "Thanks for using", 10000);
  int status = 0;
  waitpid(child, &status, 0);
  close(master);

  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(seen.find("Last 30 Callers"), std::string::npos) << seen;
  // The status line (the caller's details and the help marker) stays the sysop's.
  EXPECT_EQ(seen.find("[F9]=Help"), std::string::npos) << seen;
  EXPECT_EQ(seen.find(" bps"), std::string::npos) << seen;
  fs::remove_all(bbs);
}

}  // namespace
}  // namespace tolven
