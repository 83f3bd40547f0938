// The sysop's hot keys as the sysop uses them: the door runs under a private tmux server with
// its sysop console on the pane's terminal (DOOR_CONSOLE=tty) and the caller on a socket whose
// other end this test holds; keys are typed into the pane with tmux, and the pane, the caller's
// bytes, the exit code, the drop file and the log are checked. The hot keys are checked on the
// real tolven door waiting in its caller list, and on a probe door that reports every key
// reaching it, which shows what the hot keys keep from the program.
#include <gtest/gtest.h>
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
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::BbsFixture;
using test_support::Eventually;
using test_support::ExitInfo;
using test_support::Installed;
using test_support::LanguageText;
using test_support::ListenOnLoopback;
using test_support::Output;
using test_support::UserRecord;

// The door under test: the tolven door itself, or the probe that reports its keys.
enum class Program { Tolven, Probe };

class HotKeysTest : public ::testing::Test {
 protected:
  explicit HotKeysTest(Program program) : program_(program) {}

  void SetUp() override {
    ASSERT_TRUE(Installed("tmux") && Installed("bash")) << "tmux or bash is missing (scripts/test installs tmux)";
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
    if (program_ == Program::Tolven) WriteListDoorFiles();
  }

  // What the tolven door needs beside the drop files: its program file in the BBS directory
  // (it finds its control file beside it), the control file, the user file, today's call log
  // and a language.
  void WriteListDoorFiles() {
    std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", bbs_.Path("tolven"));
    bbs_.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "Yes"}});
    bbs_.WriteLanguage({{.name = "English", .ralFile = bbs_.DosPath("ENGLISH.RAL")}});
    bbs_.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
    bbs_.WriteControlFile(
        {bbs_.DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Visitor_10", "Member_50", "Sysop_255"});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""}});
    bbs_.WriteCallLog({{.line = 1,
                        .name = "Ann Lee",
                        .city = "Oslo",
                        .speed = 2400,
                        .callCount = 10,
                        .logOn = "10:00",
                        .logOff = "10:15",
                        .attributes = 0}});
  }

  std::string ProgramPath() const {
    return program_ == Program::Tolven ? bbs_.Path("tolven") : TOLVEN_BINARY_DIR "/tests/hot_key_probe";
  }
  // What the caller receives once the door waits for keys: the probe's greeting, or the quit
  // choice at the foot of the caller list.
  std::string_view ReadyText() const { return program_ == Program::Tolven ? "]uit" : "Probe ready"; }

  void TearDown() override {
    if (caller_ >= 0) ::close(caller_);
    if (!tmux_.empty()) Output(tmux_ + "kill-server 2>/dev/null");
  }

  enum class Link { Descriptor, StandardStreams };
  enum class Job { Foreground, Background };

  // Starts the door in the pane with the caller on a TCP connection to this test, as
  // descriptor 3 or as the door's standard input and output; as the pane's foreground job or
  // as a background job of its shell (which then waits for it).
  void StartDoor(const std::string& extraEnv = {}, Link link = Link::Descriptor, Job job = Job::Foreground) {
    int port = 0;
    const int listener = ListenOnLoopback(1, port);
    ASSERT_GE(listener, 0);

    bbs_.WriteText("run.sh", "cd '" + bbs_.Dir() +
                                 "' || exit 1\n"
                                 "exec 3<>/dev/tcp/127.0.0.1/" +
                                 std::to_string(port) +
                                 "\n"
                                 "export DOOR_CONSOLE=tty DOOR_CONSOLE_DIR=off LANG=C.UTF-8 RA='" +
                                 bbs_.Dos() + "' " + extraEnv + "\n" +
                                 // A job of its own, with the terminal signals at their defaults
                                 // as an interactive shell leaves them.
                                 (job == Job::Background ? "set -m\nenv --default-signal=TTIN,TTOU " : "") +
                                 (link == Link::Descriptor ? "DOOR_COM1=fd:3 '" + ProgramPath() + "'"
                                                           : "DOOR_COM1=stdio '" + ProgramPath() + "' <&3 >&3 3>&-") +
                                 (job == Job::Background ? " &\nwait $!\n" : "\n") + "echo $? > exitcode.txt\n");
    const std::string started = Output(tmux_ + "new-session -d -x 80 -y 25 'bash " + bbs_.Path("run.sh") + "' 2>&1");
    ASSERT_EQ(started, "");
    pollfd waiting{listener, POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 10000), 1) << "the door did not connect";
    caller_ = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    ASSERT_GE(caller_, 0);
    ASSERT_TRUE(WaitForCaller(ReadyText())) << received_;
    if (job == Job::Foreground) {
      ASSERT_TRUE(WaitForRow(25, "Time: 12 mins")) << Screen();
    }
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
    if (!Eventually([&] { return bbs_.Exists("exitcode.txt") && !bbs_.ReadFile("exitcode.txt").empty(); })) return -1;
    return std::stoi(bbs_.ReadFile("exitcode.txt"));
  }
  ExitInfo DropFile() const { return bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS").front(); }
  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }

  Program program_;
  BbsFixture bbs_;
  std::string tmux_;
  int caller_ = -1;
  std::string received_;
  bool callerClosed_ = false;
};

// The hot keys on either door.
class HotKeysEndToEnd : public HotKeysTest, public ::testing::WithParamInterface<Program> {
 protected:
  HotKeysEndToEnd() : HotKeysTest(GetParam()) {}
  bool Probe() const { return program_ == Program::Probe; }
};

INSTANTIATE_TEST_SUITE_P(Doors, HotKeysEndToEnd, ::testing::Values(Program::Tolven, Program::Probe),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return info.param == Program::Tolven ? "Tolven" : "Probe";
                         });

// The tolven door alone.
class HotKeysTolvenEndToEnd : public HotKeysTest {
 protected:
  HotKeysTolvenEndToEnd() : HotKeysTest(Program::Tolven) {}
};

// The hot keys on the probe door alone.
class HotKeysProbeEndToEnd : public HotKeysTest {
 protected:
  HotKeysProbeEndToEnd() : HotKeysTest(Program::Probe) {}
};

TEST_P(HotKeysEndToEnd, FunctionKeyShowsItsPageAndNothingReachesTheProgram) {
  StartDoor();
  Keys("F2");
  ASSERT_TRUE(WaitForRow(24, "Voice#: 555-1234")) << Screen();
  Keys("F8");
  ASSERT_TRUE(Eventually([&] { return Row(24).find("Voice#") == std::string::npos; })) << Screen();
  if (Probe()) {
    // The first key the program reports is the one typed after the function keys.
    Keys("x");
    ASSERT_TRUE(WaitForCaller("key 78")) << received_;
    EXPECT_EQ(received_.find("key "), received_.find("key 78")) << received_;
  }
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_P(HotKeysEndToEnd, UpAndDownChangeTheMinutesOnPageOne) {
  StartDoor();
  Keys("Up");
  ASSERT_TRUE(WaitForRow(25, "Time: 13 mins")) << Screen();
  Keys("Down Down");
  ASSERT_TRUE(WaitForRow(25, "Time: 11 mins")) << Screen();
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
  Collect(100);
  if (Probe()) {
    EXPECT_EQ(received_.find("key 00"), std::string::npos) << received_;
  }
  EXPECT_EQ(DropFile().get(ExitInfo::timeLeft), 11);
}

TEST_P(HotKeysEndToEnd, LockOutUsesUpTheTimeAndEndsTheCall) {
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

TEST_P(HotKeysEndToEnd, HangUpOnARemoteCallEndsWithCarrierLost) {
  StartDoor();
  Keys("M-h");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Log().find("Carrier lost."), std::string::npos) << Log();
  Collect(100);
  EXPECT_TRUE(callerClosed_);
}

TEST_P(HotKeysEndToEnd, ChangeSecurityAppliesTheLimitsOfTheNewLevel) {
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

TEST_P(HotKeysEndToEnd, DosShellGetsTheTerminalAndTheScreenComesBack) {
  bbs_.WriteText("SHELL.SH", "#!/bin/sh\necho IN THE SHELL\necho ran > shell_ran.txt\nsleep 1\n");
  std::filesystem::permissions(bbs_.Path("SHELL.SH"), std::filesystem::perms::owner_all);
  StartDoor("COMSPEC='" + bbs_.DosPath("SHELL.SH") + "'");
  const std::string statusA = Row(24), statusB = Row(25);
  Keys("M-j");
  ASSERT_TRUE(Eventually([&] { return Screen().find("IN THE SHELL") != std::string::npos; })) << Screen();
  ASSERT_TRUE(Eventually([&] { return Row(24) == statusA && Row(25) == statusB; })) << Screen();
  const std::string after = Screen();
  EXPECT_EQ(after.find("IN THE SHELL"), std::string::npos) << after;
  EXPECT_NE(after.find(ReadyText()), std::string::npos) << after;
  EXPECT_EQ(bbs_.ReadFile("shell_ran.txt"), "ran\n");
  // The door goes on serving keys afterwards.
  if (Probe()) {
    Keys("x");
    EXPECT_TRUE(WaitForCaller("key 78")) << received_;
  }
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(HotKeysProbeEndToEnd, DosShellRunsOnTheSysopTerminalWhenTheCallerIsOnTheStandardStreams) {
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

// Ctrl-C and Ctrl-\ typed while the sysop's shell runs end the shell, as on any terminal, and
// nothing else: the door goes on with its caller afterwards.
TEST_F(HotKeysProbeEndToEnd, SignalKeysTypedInTheDosShellReachTheShellOnly) {
  bbs_.WriteText("SHELL.SH", "#!/bin/sh\necho IN THE SHELL\nsleep 30\n");
  std::filesystem::permissions(bbs_.Path("SHELL.SH"), std::filesystem::perms::owner_all);
  StartDoor("COMSPEC='" + bbs_.DosPath("SHELL.SH") + "'");
  for (const char* key : {"C-c", "'C-\\'"}) {
    SCOPED_TRACE(key);
    received_.clear();
    Keys("M-j");
    ASSERT_TRUE(Eventually([&] { return Screen().find("IN THE SHELL") != std::string::npos; })) << Screen();
    Keys(key);
    ASSERT_TRUE(Eventually([&] { return Screen().find("IN THE SHELL") == std::string::npos; })) << Screen();
    Keys("x");
    EXPECT_TRUE(WaitForCaller("key 78")) << received_;
  }
  Keys("q");
  EXPECT_EQ(ExitCode(), 0);
}

// Started as a background job of the sysop's terminal, the door cannot take the terminal
// without being stopped: it runs without the terminal console and serves its caller.
TEST_F(HotKeysTolvenEndToEnd, ADoorStartedInTheBackgroundRunsWithoutTheTerminalConsole) {
  StartDoor({}, Link::Descriptor, Job::Background);
  ASSERT_EQ(::write(caller_, "Q", 1), 1);
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
}  // namespace tolven
