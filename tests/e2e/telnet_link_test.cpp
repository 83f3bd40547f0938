// The tcp: link with a real telnet client: the client runs under a private tmux server,
// the door's side is driven in this process through the serial-line operations.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "platform/console/clock.h"
#include "platform/console/wait_sources.h"
#include "platform/ports/port_link.h"
#include "runtime/doorrun/reset.h"
#include "runtime/serial/port.h"
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::Installed;
using test_support::Output;

// Runs the door's end in the test process and the client in a detached tmux session, so a test can
// type through `Keys`, read the screen through `Pane` and check the link's state directly.
class TelnetClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Installed("tmux") && Installed("telnet")) << "tmux or telnet is missing (scripts/test installs them)";
    ResetRuntimeState();
    // The process id in the socket name keeps this server apart from other tmux servers; the
    // trailing space lets subcommands be appended.
    tmux_ = "tmux -L tolven-telnet-" + std::to_string(::getpid()) + " ";
    port_ = test_support::FreeTcpPort();
    ::setenv("DOOR_COM1", ("tcp:127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    serial::SetPortNumber(0);
    // Opening goes on its own thread because the client can only be started from here once the
    // port listens.
    std::thread door([] { serial::OpenPort(); });
    for (int i = 0; i < 500 && !test_support::ListeningOn(port_); ++i) std::this_thread::sleep_for(10ms);
    const std::string started =
        Output(tmux_ + "new-session -d -x 100 -y 30 'telnet 127.0.0.1 " + std::to_string(port_) + "' 2>&1");
    // Join before the assertions: a failed ASSERT returns from `SetUp`, and destroying a joinable
    // thread would terminate the program.
    door.join();
    ASSERT_EQ(started, "");
    ASSERT_NE(serial::ActiveDriver(), nullptr);
  }
  void TearDown() override {
    // `tmux_` is still empty when `SetUp` stopped at its first assertion; `TearDown` runs even
    // then.
    if (!tmux_.empty()) Output(tmux_ + "kill-server 2>&1");
    ResetRuntimeState();
    ::unsetenv("DOOR_COM1");
  }

  std::string Pane() { return Output(tmux_ + "capture-pane -p"); }
  void Keys(const std::string& args) { Output(tmux_ + "send-keys " + args); }

  // Polls the link as a waiting door does until `done` or about three seconds have passed.
  template <typename Done>
  bool PollUntil(Done done) {
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      platform::WaitOnSources(platform::kTickMicroseconds);
    }
    return true;
  }

  // The caller's keys that arrive within a short while.
  std::string KeysArriving() {
    std::string keys;
    PollUntil([&] {
      while (serial::CharReady()) keys.push_back(static_cast<char>(serial::ReadChar()));
      return !keys.empty();
    });
    // Five more waits after the first key collect any stray byte, such as a line feed or NUL after
    // Enter's "\r", so the exact comparisons fail on it.
    for (int i = 0; i < 5; ++i) {
      platform::WaitOnSources(20000);
      while (serial::CharReady()) keys.push_back(static_cast<char>(serial::ReadChar()));
    }
    return keys;
  }

  std::string tmux_;
  int port_ = 0;
};

TEST_F(TelnetClientTest, KeysArriveOneByOneWithoutEchoAndTextShows) {
  // 0xFF is the byte that introduces telnet commands, so as plain text it has to be doubled on the
  // wire.
  serial::SendString("Welcome to the door\r\n\xFF\r\n");
  ASSERT_TRUE(PollUntil([&] { return Pane().find("Welcome to the door") != std::string::npos; })) << Pane();

  // The quotes matter for '#', which would otherwise start a shell comment.
  Keys("-l '@'");
  EXPECT_EQ(KeysArriving(), "@");
  Keys("-l '#'");
  EXPECT_EQ(KeysArriving(), "#");
  Keys("Enter");
  EXPECT_EQ(KeysArriving(), "\r");
  // Taken before the door sends "@#" itself, so either character here could only be local echo.
  const std::string pane = Pane();
  EXPECT_EQ(pane.find('@'), std::string::npos) << "the client echoed locally:\n" << pane;
  EXPECT_EQ(pane.find('#'), std::string::npos) << pane;

  serial::SendString("You typed @#\r\n");
  EXPECT_TRUE(PollUntil([&] { return Pane().find("You typed @#") != std::string::npos; })) << Pane();
  EXPECT_TRUE(serial::CarrierPresent());
}

TEST_F(TelnetClientTest, QuittingTheClientIsCarrierLoss) {
  serial::SendString("Hello\r\n");
  ASSERT_TRUE(PollUntil([&] { return Pane().find("Hello") != std::string::npos; })) << Pane();
  // Ctrl-] is telnet's escape key and brings up its own prompt, where `quit` closes the
  // connection.
  Keys("C-]");
  ASSERT_TRUE(PollUntil([&] { return Pane().find("telnet>") != std::string::npos; })) << Pane();
  Keys("quit Enter");
  EXPECT_TRUE(PollUntil([] { return !serial::CarrierPresent(); }));
  EXPECT_EQ(serial::ReadChar(), 0);
}

}  // namespace
}  // namespace tolven
