// DOOR_COMn=connect:HOST:PORT: the door connects to the port the board opened for the call.
// The board's end is a listening socket of this test; a refused connection is a port nobody
// listens on, one that times out a listener whose queue is full (the kernel then drops the
// door's connection request, as a blackholed address would).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::serial {
namespace {

using platform::port::Descriptor;
using test_support::ReadAvailable;

// The board's end: a socket listening on 127.0.0.1 with a queue of one.
struct BoardPort {
  BoardPort() { socket.Reset(test_support::ListenOnLoopback(0, port)); }
  std::string Link() const { return "connect:127.0.0.1:" + std::to_string(port); }
  Descriptor Accept() const { return Descriptor(::accept(socket.Get(), nullptr, nullptr)); }

  Descriptor socket;
  int port = 0;
};

class ConnectLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }
  void Open(const std::string& link) {
    ::setenv("DOOR_COM1", link.c_str(), 1);
    SetPortNumber(0);
    OpenPort();
  }
  // Why setting up `link` failed.
  static std::string SetupFailure(const std::string& link) {
    ::setenv("DOOR_COM1", link.c_str(), 1);
    std::unique_ptr<platform::PortDriver> driver = platform::MakePortDriver(0);
    EXPECT_NE(driver->Initialize(), platform::kFossilSignature);
    return platform::LastPortSetupError();
  }
};

TEST_F(ConnectLinkTest, RawBytesBothWays) {
  BoardPort board;
  Open(board.Link());
  Descriptor caller = board.Accept();
  ASSERT_TRUE(caller.Valid());
  SendString("a\xFF\r\n");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller.Get()), "a\xFF\r\n");
  ASSERT_EQ(::write(caller.Get(), "\xFF\xFBx", 3), 3);
  EXPECT_EQ(test_support::ReadKeys(3), "\xFF\xFBx");
  EXPECT_EQ(InheritedLinkEnv().rfind("DOOR_COM1=fd:", 0), 0u);
}

TEST_F(ConnectLinkTest, WithTheTelnetSuffixTheDoorSpeaksTelnetWithoutANegotiationOfItsOwn) {
  BoardPort board;
  Open(board.Link() + ",telnet");
  Descriptor caller = board.Accept();
  ASSERT_TRUE(caller.Valid());
  EXPECT_EQ(ReadAvailable(caller.Get(), 200), "");
  ASSERT_EQ(::write(caller.Get(), "\xFF\xFFk\xFF\xF1", 5), 5);
  EXPECT_EQ(test_support::ReadKeys(2), "\xFFk");
  SendString("\xFF");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller.Get()), "\xFF\xFF");
}

TEST_F(ConnectLinkTest, ARefusedConnectionNamesTheAddressAndTheReason) {
  const int port = test_support::FreeTcpPort();
  const std::string link = "connect:127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(SetupFailure(link),
            "DOOR_COM1=" + link + ": cannot connect to 127.0.0.1:" + std::to_string(port) + ": Connection refused");
}

TEST_F(ConnectLinkTest, AConnectionNotMadeWithinTenSecondsTimesOut) {
  BoardPort board;
  // The queue of one is full; the door's request gets no answer.
  Descriptor queued(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(board.port));
  ASSERT_EQ(::connect(queued.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(SetupFailure(board.Link() + ",telnet"),
            "DOOR_COM1=" + board.Link() + ",telnet: cannot connect to 127.0.0.1:" + std::to_string(board.port) +
                ": Connection timed out (no answer within 10 s)");
}

}  // namespace
}  // namespace tolven::serial
