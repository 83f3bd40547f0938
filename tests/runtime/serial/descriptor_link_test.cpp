// The fd:N link on one end of a socket pair, driven through the serial-line operations; the
// test holds the other end as the caller.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/console/clock.h"
#include "platform/console/wait_sources.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_fd.h"
#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::serial {
namespace {

using platform::port::Descriptor;

using test_support::ReadAvailable;

class DescriptorLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    doorFd_ = test_support::OpenSocketPairLink(1, "", caller_);
    ASSERT_GE(doorFd_, 0);
  }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM2");
  }

  // What an idle wait of the program does first.
  static void Poll() { platform::FlushWaitSources(); }

  int doorFd_ = -1;
  Descriptor caller_;
};

TEST_F(DescriptorLinkTest, TextReachesTheCallerInOrderWhenTheProgramPolls) {
  SendString("Hello, ");
  SendString("caller");
  EXPECT_EQ(ReadAvailable(caller_.Get(), 50), "") << "nothing is written per byte";
  Poll();
  EXPECT_EQ(ReadAvailable(caller_.Get()), "Hello, caller");

  // A status poll (no byte sent since the last status) also writes the buffer out.
  SendString("more");
  EXPECT_TRUE(CarrierPresent());
  EXPECT_TRUE(CarrierPresent());
  EXPECT_EQ(ReadAvailable(caller_.Get()), "more");
}

TEST_F(DescriptorLinkTest, MuchMoreThanTheBufferArrivesInOrder) {
  std::string sent;
  for (int i = 0; i < 300000; ++i) sent.push_back(static_cast<char>('A' + i % 53));
  std::string received;
  std::thread reader([&] {
    while (received.size() < sent.size()) {
      std::string got = ReadAvailable(caller_.Get(), 5000);
      if (got.empty()) break;
      received += got;
    }
  });
  for (std::size_t at = 0; at < sent.size(); at += 255) SendString(std::string_view(sent).substr(at, 255));
  DrainOutput();
  EXPECT_NE(PortStatus() & platform::kStatusOutputEmpty, 0);
  reader.join();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

// The sender's own carrier check right after a transmit sends nothing, however much is waiting
// and however long ago the link was looked at; the poll after it writes the output out.
TEST_F(DescriptorLinkTest, TheCarrierCheckAfterATransmitSendsNothing) {
  const std::string text(platform::port::DescriptorLink::kLookEveryBytes + 100, 'x');
  SendString(text);
  std::this_thread::sleep_for(2 * platform::port::DescriptorLink::kLookEvery);
  EXPECT_TRUE(CarrierPresent());
  EXPECT_EQ(ReadAvailable(caller_.Get(), 50), "");
  EXPECT_FALSE(CharReady());
  EXPECT_EQ(ReadAvailable(caller_.Get()), text);
}

TEST_F(DescriptorLinkTest, OutputEmptyOnlyOnceTheBufferIsOut) {
  SendString("x");
  EXPECT_EQ(PortStatus() & platform::kStatusOutputEmpty, 0);
  DrainOutput();
  EXPECT_NE(PortStatus() & platform::kStatusOutputEmpty, 0);
  EXPECT_EQ(ReadAvailable(caller_.Get()), "x");
}

// Between two pieces of output the program checks the carrier and then asks for a key, as the
// output device does after every transfer.
TEST_F(DescriptorLinkTest, AKeyTypedDuringOutputIsSeenAtTheNextPoll) {
  SendString("page one");
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharReady());
  ASSERT_EQ(::write(caller_.Get(), "s", 1), 1);
  SendString(" goes on");
  EXPECT_TRUE(CarrierPresent());
  ASSERT_TRUE(CharReady());
  EXPECT_EQ(ReadChar(), 's');
}

TEST_F(DescriptorLinkTest, KeysBeyondTheReceiveBufferAreFoundAtTheNextPoll) {
  std::string flood;
  for (int i = 0; i < 6000; ++i) flood.push_back(static_cast<char>('a' + i % 26));
  ASSERT_EQ(::write(caller_.Get(), flood.data(), flood.size()), static_cast<ssize_t>(flood.size()));
  SendString("x");
  EXPECT_TRUE(CarrierPresent());
  ASSERT_TRUE(CharReady());
  std::string keys;
  for (std::size_t i = 0; i < platform::port::kReceiveBufferSize; ++i) keys.push_back(static_cast<char>(ReadChar()));
  SendString("x");
  EXPECT_TRUE(CarrierPresent());
  ASSERT_TRUE(CharReady()) << "the rest waits in the link";
  while (keys.size() < flood.size()) keys.push_back(static_cast<char>(ReadChar()));
  EXPECT_TRUE(keys == flood);
}

TEST_F(DescriptorLinkTest, CallerKeysArriveOneByOne) {
  EXPECT_FALSE(CharReady());
  ASSERT_EQ(::write(caller_.Get(), "ab\r", 3), 3);
  std::string keys;
  while (keys.size() < 3) {
    if (CharReady()) {
      keys.push_back(static_cast<char>(ReadChar()));
    } else {
      platform::WaitOnSources(platform::kTickMicroseconds);
    }
  }
  EXPECT_EQ(keys, "ab\r");
  EXPECT_FALSE(CharReady());
}

TEST_F(DescriptorLinkTest, TheCallerHangingUpEndsCarrierAtTheNextPoll) {
  SendString("bye");
  EXPECT_TRUE(CarrierPresent());
  caller_.Reset();
  EXPECT_FALSE(CarrierPresent());
  EXPECT_FALSE(CharReady());
  // Bytes sent now go nowhere, and nothing waits for them.
  SendString("lost");
  DrainOutput();
  EXPECT_EQ(ReadChar(), 0);
}

// The caller hangs up while the last piece of a screen is still buffered: the write before the
// wait finds the link gone, and the wait ends at once instead of sleeping until its timeout
// with nothing left to wake it, so the program sees the lost carrier.
TEST_F(DescriptorLinkTest, AHangUpFoundByTheWriteBeforeAWaitEndsTheWait) {
  SendString("Continue? ");
  caller_.Reset();
  const auto start = std::chrono::steady_clock::now();
  platform::WaitOnSources(60'000'000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(DescriptorLinkTest, LoweringDtrEndsTheCallForTheCaller) {
  SendString("goodbye");
  SetDtr(false);
  EXPECT_FALSE(CarrierPresent());
  std::string seen = ReadAvailable(caller_.Get());
  EXPECT_EQ(seen, "goodbye");
  char byte;
  EXPECT_EQ(::read(caller_.Get(), &byte, 1), 0) << "the caller sees the end of the connection";
}

TEST_F(DescriptorLinkTest, ClosingKeepsTheCallForAnExternalProgram) {
  SendString("before");
  ClosePort();
  EXPECT_EQ(InheritedLinkEnv(), "DOOR_COM2=fd:" + std::to_string(doorFd_));
  EXPECT_EQ(ReadAvailable(caller_.Get()), "before") << "closing writes out what was sent";
  // The external program uses the descriptor as it finds it: blocking, still connected.
  ASSERT_EQ(::write(doorFd_, "child", 5), 5);
  EXPECT_EQ(ReadAvailable(caller_.Get()), "child");
  OpenPort();
  EXPECT_TRUE(CarrierPresent());
  SendString("again");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller_.Get()), "again");
}

// Messages written while the door ends, after the port is released, must not find the call
// gone: the released port still shows carrier, until the caller really hangs up.
TEST_F(DescriptorLinkTest, AReleasedPortStillShowsTheCallUntilTheCallerHangsUp) {
  ClosePort();
  EXPECT_TRUE(CarrierPresent());
  EXPECT_TRUE(CarrierPresent());
  SendString("not sent");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller_.Get(), 50), "") << "a released port sends nothing";
  ASSERT_EQ(::write(caller_.Get(), "k", 1), 1);
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharReady()) << "the caller's bytes are left for whoever uses the link now";
  caller_.Reset();
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(DescriptorLinkTest, PurgeDropsWhatIsStillBuffered) {
  SendString("never seen");
  PurgeOutput();
  SendString("seen");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller_.Get()), "seen");
}

// A caller who stops taking output (the connection stays open) must not keep the door from
// acting on SIGTERM or SIGHUP: what the caller does not take is dropped, so neither sending
// nor the drain at the end waits for it. In a child process, whose signal handlers are the
// door's.
TEST(StuckCallerTest, AnEndSignalStopsTheWaitForACallerWhoTakesNoOutput) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Descriptor caller(pair[1]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      caller.Reset();
      platform::InstallSignalHandlers();
      ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
      util::ResetModuleStates();
      SetPortNumber(0);
      OpenPort();
      std::thread signaller([signalNumber] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(::getpid(), signalNumber);
      });
      // Far more than the link and the socket hold; the caller reads none of it.
      const std::string text(8 << 20, 'x');
      SendString(text);
      DrainOutput();
      ClosePort();
      signaller.join();
      ::_exit(platform::EndRequested() && (PortStatus() & platform::kStatusOutputEmpty) != 0 ? 0 : 1);
    }
    ::close(pair[0]);
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 100 && done == 0; ++waited) {
      done = ::waitpid(child, &status, WNOHANG);
      if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
    }
    EXPECT_EQ(done, child) << "still waiting for the caller after signal " << signalNumber;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

}  // namespace
}  // namespace tolven::serial

namespace tolven::serial {
namespace {

// Without a DOOR_COMn setting the caller is on standard input and output: a child process
// with a socket on both shows it.
TEST(StdioLinkTest, TheDefaultLinkIsStandardInputAndOutput) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor caller(pair[1]);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pair[0], STDIN_FILENO);
    ::dup2(pair[0], STDOUT_FILENO);
    ::close(pair[0]);
    ::close(pair[1]);
    ::unsetenv("DOOR_COM1");
    util::ResetModuleStates();
    SetPortNumber(0);
    OpenPort();
    SendString("ready");
    DrainOutput();
    while (!CharReady()) platform::WaitOnSources(platform::kTickMicroseconds);
    const std::uint8_t key = ReadChar();
    const bool inherited = InheritedLinkEnv() == "DOOR_COM1=stdio";
    SetDtr(false);
    ::_exit(key == 'k' && inherited && !CarrierPresent() ? 0 : 1);
  }
  ::close(pair[0]);
  EXPECT_EQ(ReadAvailable(caller.Get()), "ready");
  ASSERT_EQ(::write(caller.Get(), "k", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  char byte;
  EXPECT_EQ(::read(caller.Get(), &byte, 1), 0) << "hanging up shuts the socket down";
}

}  // namespace
}  // namespace tolven::serial
