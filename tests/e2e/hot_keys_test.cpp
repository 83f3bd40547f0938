// The sysop's hot keys as the sysop uses them: the door runs under a private tmux server with
// its sysop console on the pane's terminal (DOOR_CONSOLE=tty) and the caller on a socket whose
// other end this test holds; keys are typed into the pane with tmux, and the pane, the caller's
// bytes, the exit code, the drop file and the log are checked.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bbs_fixture.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::BbsFixture;
using test_support::ExitInfo;
using test_support::UserRecord;

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Waits until `done` holds, checking every 20 ms for at most `timeout`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class HotKeysEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed("tmux") || !Installed("bash")) GTEST_SKIP() << "needs tmux and bash";
    bbs_.WriteConfig();
    bbs_.WriteModem();
    bbs_.WriteExitInfo([](ExitInfo& e) {
      e.set(ExitInfo::baud, std::uint16_t{2400});
      e.set(ExitInfo::timeLeft, std::uint16_t{12});
      e.set(ExitInfo::statusPage, std::uint8_t{1});
      e.User().set(UserRecord::minutesToday, std::int16_t{20});
      e.User().set(UserRecord::voicePhone, "555-1234");
    });
    bbs_.WriteDorInfo(1);
    bbs_.WriteLimits({{.level = 10, .dailyMinutes = 30}, {.level = 50, .dailyMinutes = 90}});
    tmux_ = "tmux -L tolven-hotkeys-" + std::to_string(::getpid()) + " -f /dev/null ";
  }

  void TearDown() override {
    if (caller_ >= 0) ::close(caller_);
    if (!tmux_.empty()) Output(tmux_ + "kill-server 2>/dev/null");
  }

  enum class Link { Descriptor, StandardStreams };

  // Starts the probe door in the pane with the caller on a TCP connection to this test, as
  // descriptor 3 or as the door's standard input and output.
  void StartDoor(const std::string& extraEnv = {}, Link link = Link::Descriptor) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    bbs_.WriteText("run.sh", "cd '" + bbs_.Dir() + "' || exit 1\n"
                             "exec 3<>/dev/tcp/127.0.0.1/" + std::to_string(ntohs(address.sin_port)) + "\n"
                             "export DOOR_CONSOLE=tty LANG=C.UTF-8 RA='" + bbs_.Dos() + "' " + extraEnv + "\n" +
                             (link == Link::Descriptor
                                  ? "DOOR_COM1=fd:3 '" TOLVEN_BINARY_DIR "/tests/hot_key_probe'\n"
                                  : "DOOR_COM1=stdio '" TOLVEN_BINARY_DIR "/tests/hot_key_probe' <&3 >&3 3>&-\n") +
                             "echo $? > exitcode.txt\n");
    const std::string started =
        Output(tmux_ + "new-session -d -x 80 -y 25 'bash " + bbs_.Path("run.sh") + "' 2>&1");
    ASSERT_EQ(started, "");
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << "the door did not connect";
    caller_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(caller_, 0);
    ASSERT_TRUE(WaitForCaller("Probe ready")) << received_;
    ASSERT_TRUE(WaitForRow(25, "Time: 12 mins")) << Screen();
  }

  // Reads what the caller has received so far, waiting at most `wait` for more.
  void Collect(int waitMs) {
    pollfd readable{caller_, POLLIN, 0};
    while (::poll(&readable, 1, waitMs) == 1) {
      char buffer[4096];
      const ssize_t n = ::read(caller_, buffer, sizeof buffer);
      if (n <= 0) {
        callerClosed_ = true;
        return;
      }
      received_.append(buffer, static_cast<std::size_t>(n));
      waitMs = 0;
    }
  }
  bool WaitForCaller(std::string_view text) {
    return Eventually([&] {
      Collect(20);
      return received_.find(text) != std::string::npos;
    });
  }

  std::string Screen() const { return Output(tmux_ + "capture-pane -p -t 0"); }
  std::string Row(int row) const {
    std::istringstream lines(Screen());
    std::string line;
    for (int i = 0; i < row && std::getline(lines, line);) ++i;
    return line;
  }
  bool WaitForRow(int row, std::string_view text) {
    return Eventually([&] { return Row(row).find(text) != std::string::npos; });
  }
  void Keys(const std::string& keys) { Output(tmux_ + "send-keys -t 0 " + keys); }

  int ExitCode() {
    if (!Eventually([&] { return bbs_.Exists("exitcode.txt") && !bbs_.ReadFile("exitcode.txt").empty(); }))
      return -1;
    return std::stoi(bbs_.ReadFile("exitcode.txt"));
  }
  ExitInfo DropFile() const { return bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS").front(); }
  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }

  BbsFixture bbs_;
  std::string tmux_;
  int caller_ = -1;
  std::string received_;
  bool callerClosed_ = false;
};

TEST_F(HotKeysEndToEnd, FunctionKeyShowsItsPageAndNothingReachesTheProgram) {
  StartDoor();
  Keys("F2");
  ASSERT_TRUE(WaitForRow(24, "Voice#: 555-1234")) << Screen();
  Keys("F8");
  ASSERT_TRUE(Eventually([&] { return Row(24).find("Voice#") == std::string::npos; })) << Screen();
  Keys("x");
  ASSERT_TRUE(WaitForCaller("key 78")) << received_;
  EXPECT_EQ(received_.find("key "), received_.find("key 78")) << received_;
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(HotKeysEndToEnd, UpAndDownChangeTheMinutesOnPageOne) {
  StartDoor();
  Keys("Up");
  ASSERT_TRUE(WaitForRow(25, "Time: 13 mins")) << Screen();
  Keys("Down Down");
  ASSERT_TRUE(WaitForRow(25, "Time: 11 mins")) << Screen();
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
  Collect(100);
  EXPECT_EQ(received_.find("key 00"), std::string::npos) << received_;
  EXPECT_EQ(DropFile().get(ExitInfo::timeLeft), 11);
}

TEST_F(HotKeysEndToEnd, LockOutUsesUpTheTimeAndEndsTheCall) {
  StartDoor();
  Keys("M-l");
  EXPECT_EQ(ExitCode(), 0);
  const ExitInfo dropFile = DropFile();
  EXPECT_EQ(dropFile.User().get(UserRecord::security), 0);
  EXPECT_EQ(dropFile.get(ExitInfo::timeLeft), 0);
  EXPECT_EQ(dropFile.User().get(UserRecord::minutesToday), 32);
  EXPECT_NE(Log().find("User disconnected after lockout message."), std::string::npos) << Log();
  Collect(100);
  EXPECT_NE(received_.find("Sorry, but your access to this system has been suspended by the sysop."),
            std::string::npos);
}

TEST_F(HotKeysEndToEnd, HangUpOnARemoteCallEndsWithCarrierLost) {
  StartDoor();
  Keys("M-h");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  Collect(100);
  EXPECT_TRUE(callerClosed_);
}

TEST_F(HotKeysEndToEnd, ChangeSecurityAppliesTheLimitsOfTheNewLevel) {
  StartDoor();
  Keys("M-s");
  ASSERT_TRUE(WaitForRow(24, "Enter new security: 100_")) << Screen();
  Keys("5 0");
  ASSERT_TRUE(WaitForRow(24, "Enter new security: 50_")) << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForRow(25, "Security: 50    Time: 70 mins")) << Screen();
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(DropFile().User().get(UserRecord::security), 50);
  EXPECT_EQ(DropFile().get(ExitInfo::timeLeft), 70);
}

TEST_F(HotKeysEndToEnd, DosShellGetsTheTerminalAndTheScreenComesBack) {
  bbs_.WriteText("SHELL.SH", "#!/bin/sh\necho IN THE SHELL\necho ran > shell_ran.txt\nsleep 1\n");
  std::filesystem::permissions(bbs_.Path("SHELL.SH"), std::filesystem::perms::owner_all);
  StartDoor("COMSPEC='" + bbs_.DosPath("SHELL.SH") + "'");
  const std::string statusA = Row(24), statusB = Row(25);
  Keys("M-j");
  ASSERT_TRUE(Eventually([&] { return Screen().find("IN THE SHELL") != std::string::npos; })) << Screen();
  ASSERT_TRUE(Eventually([&] { return Row(24) == statusA && Row(25) == statusB; })) << Screen();
  const std::string after = Screen();
  EXPECT_EQ(after.find("IN THE SHELL"), std::string::npos) << after;
  EXPECT_NE(after.find("Probe ready"), std::string::npos) << after;
  EXPECT_EQ(bbs_.ReadFile("shell_ran.txt"), "ran\n");
  // The door goes on serving keys afterwards.
  Keys("x");
  EXPECT_TRUE(WaitForCaller("key 78")) << received_;
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(HotKeysEndToEnd, DosShellRunsOnTheSysopTerminalWhenTheCallerIsOnTheStandardStreams) {
  bbs_.WriteText("SHELL.SH", "#!/bin/sh\necho IN THE SHELL\necho ran > shell_ran.txt\nsleep 1\n");
  std::filesystem::permissions(bbs_.Path("SHELL.SH"), std::filesystem::perms::owner_all);
  StartDoor("COMSPEC='" + bbs_.DosPath("SHELL.SH") + "'", Link::StandardStreams);
  Keys("M-j");
  ASSERT_TRUE(Eventually([&] { return Screen().find("IN THE SHELL") != std::string::npos; })) << Screen();
  ASSERT_TRUE(Eventually([&] { return bbs_.Exists("shell_ran.txt"); }));
  Keys("x");
  ASSERT_TRUE(WaitForCaller("key 78")) << received_;
  // The shell talked to the sysop only: nothing of it reached the caller's link.
  EXPECT_EQ(received_.find("IN THE SHELL"), std::string::npos) << received_;
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace tolven
