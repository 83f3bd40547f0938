// The sample board on the remote demo's link (tcp:...,auto) with the real telnet client in
// tmux, which answers the door's cursor-position requests, in windows of 80 x 25 and 100 x 30:
// every screen of the list shows in the window as on the sysop's screen, rows 1 to 23 (rows 24
// and 25 of the sysop's screen hold the status line, which the caller never gets; the window
// shows nothing below row 23). The same holds for scripts/demo remote itself, with the sysop's
// console in a window of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/door_process.h"
#include "tests/support/list_board.h"
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::DoorProcess;
using test_support::Output;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct Window {
  int columns, lines;
};

class TelnetPicture : public ::testing::TestWithParam<Window> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::Installed("tmux") && test_support::Installed("telnet"))
        << "tmux or telnet is missing (scripts/test installs them)";
    char pattern[] = "/tmp/tolven-telnet-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    board_ = pattern;
    test_support::InstallSampleBoard(board_);
    tmux_ = "LC_ALL=C.UTF-8 tmux -u -L tolven-picture-" + std::to_string(::getpid()) + " ";
  }
  void TearDown() override {
    if (!tmux_.empty()) Output(tmux_ + "kill-server 2>&1");
    if (!board_.empty()) std::filesystem::remove_all(board_);
  }

  std::vector<std::string> Pane() { return Lines(Output(tmux_ + "capture-pane -p")); }

  // Once `marker` shows in the window, the window's rows equal the sysop's screen's rows 1 to
  // 23 and show nothing below; returns what differs, "" when nothing does.
  std::string Compare(DoorProcess& door, const std::string& marker) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto shows = [&] {
      for (const std::string& line : Pane()) {
        if (line.find(marker) != std::string::npos) return true;
      }
      return false;
    };
    while (!shows()) {
      if (std::chrono::steady_clock::now() > deadline)
        return "\"" + marker + "\" never showed:\n" + Output(tmux_ + "capture-pane -p");
      std::this_thread::sleep_for(20ms);
    }
    const std::vector<std::string> local = Lines(door.RequestScreenDump());
    if (local.size() != 25) return "no screen dump";
    std::string difference;
    // The window may still be taking the last bytes in.
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> pane = Pane();
      difference.clear();
      for (std::size_t row = 0; row < pane.size() && difference.empty(); ++row) {
        const std::string expected = row < 23 ? local[row] : "";
        if (pane[row] != expected) {
          difference = "row " + std::to_string(row + 1) + ": the window shows\n" + pane[row] +
                       "\nthe sysop's screen\n" + expected;
        }
      }
      if (difference.empty() && pane.size() == static_cast<std::size_t>(GetParam().lines)) return "";
      std::this_thread::sleep_for(20ms);
    }
    return difference;
  }

  std::string board_, tmux_;
};

TEST_P(TelnetPicture, EveryScreenShowsAsTheSysopSeesIt) {
  const int port = test_support::FreeTcpPort();
  DoorProcess door({.program = board_ + "/tolven",
                    .args = {},
                    .workingDir = board_,
                    .env = {{"RA", board_}, {"DOOR_COM1", "tcp:127.0.0.1:" + std::to_string(port) + ",auto"}},
                    .withCaller = false});
  for (int i = 0; i < 500 && !test_support::ListeningOn(port); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(Output(tmux_ + "new-session -d -x " + std::to_string(GetParam().columns) + " -y " +
                   std::to_string(GetParam().lines) + " 'telnet 127.0.0.1 " + std::to_string(port) + "' 2>&1"),
            "");
  const struct {
    const char* keys;  // tmux send-keys arguments, sent after the screen is compared
    const char* marker;
  } steps[] = {{"-l '>'", "Page 1 of 3"}, {"-l '>'", "Page 2 of 3"}, {"-l '<'", "Page 3 of 3"},
               {"-l S", "Page 2 of 3"},   {"Enter", "to Continue"},  {"-l Q", "Page 2 of 3"}};
  for (const auto& step : steps) {
    EXPECT_EQ(Compare(door, step.marker), "") << "at " << step.marker;
    Output(tmux_ + "send-keys " + step.keys);
  }
  EXPECT_EQ(door.Wait().exitCode, 0);
}

// scripts/demo remote in one window, the sysop's; the real telnet client in another, the
// caller's: at each screen of the list the caller's window shows the sysop's rows 1 to 23 and
// nothing below.
TEST(DemoRemote, TheCallersWindowShowsTheSysopsScreen) {
  ASSERT_TRUE(test_support::Installed("tmux") && test_support::Installed("telnet"))
      << "tmux or telnet is missing (scripts/test installs them)";
  const std::string tmux = "LC_ALL=C.UTF-8 tmux -u -L tolven-demo-" + std::to_string(::getpid()) + " ";
  const int port = test_support::FreeTcpPort();
  const std::string demo = std::string(TOLVEN_SOURCE_DIR) + "/scripts/demo remote --port " + std::to_string(port);
  // A board of this test's own: other tests run the demo from the same build at the same time.
  const std::string board = "/tmp/tolven-demo-board-" + std::to_string(::getpid());
  ASSERT_EQ(Output(tmux + "new-session -d -s sysop -x 80 -y 25 'TOLVEN_BUILD_DIR=" + std::string(TOLVEN_BINARY_DIR) +
                   " TOLVEN_DEMO_DIR=" + board + " " + demo + "; sleep 30' 2>&1"),
            "");
  bool listening = false;
  for (int i = 0; i < 3000 && !listening; ++i) {
    listening = test_support::ListeningOn(port);
    if (!listening) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(listening) << Output(tmux + "capture-pane -p -t sysop");
  ASSERT_EQ(Output(tmux + "new-session -d -s caller -x 80 -y 25 'telnet 127.0.0.1 " + std::to_string(port) + "' 2>&1"),
            "");
  const auto pane = [&](const char* session) { return Lines(Output(tmux + "capture-pane -p -t " + session)); };
  const auto compare = [&](const std::string& marker) -> std::string {
    std::string difference = "\"" + marker + "\" never showed";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::vector<std::string> sysop = pane("sysop"), caller = pane("caller");
      difference.clear();
      const bool shows = std::any_of(caller.begin(), caller.end(),
                                     [&](const std::string& line) { return line.find(marker) != std::string::npos; });
      if (!shows || sysop.size() < 23) difference = "\"" + marker + "\" not yet in both windows";
      for (std::size_t row = 0; row < caller.size() && difference.empty(); ++row) {
        const std::string expected = row < 23 ? sysop[row] : "";
        if (caller[row] != expected) {
          difference = "row " + std::to_string(row + 1) + ": the caller's window shows\n" + caller[row] +
                       "\nthe sysop's\n" + expected;
        }
      }
      if (difference.empty()) return "";
      std::this_thread::sleep_for(50ms);
    }
    return difference;
  };
  const struct {
    const char* keys;
    const char* marker;
  } steps[] = {{"-l '>'", "Page 1 of 3"},
               {"-l '>'", "Page 2 of 3"},
               {"-l S", "Page 3 of 3"},
               {"Enter", "to Continue"},
               {"-l Q", "Page 3 of 3"}};
  for (const auto& step : steps) {
    EXPECT_EQ(compare(step.marker), "") << "at " << step.marker;
    Output(tmux + "send-keys -t caller " + step.keys);
  }
  EXPECT_TRUE(test_support::Eventually(
      [&] {
        for (const std::string& line : pane("sysop")) {
          if (line.find("The door ended with exit code 0.") != std::string::npos) return true;
        }
        return false;
      },
      20s))
      << Output(tmux + "capture-pane -p -t sysop");
  Output(tmux + "kill-server 2>&1");
  std::filesystem::remove_all(board);
}

INSTANTIATE_TEST_SUITE_P(Windows, TelnetPicture, ::testing::Values(Window{80, 25}, Window{100, 30}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" + std::to_string(info.param.lines);
                         });

}  // namespace
}  // namespace tolven
