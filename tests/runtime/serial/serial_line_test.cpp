// A serial-line link on a pseudo-terminal: the test holds the master side as the caller's
// modem. A pseudo-terminal has no modem-control lines, so the line carries the call until the
// master goes away.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/console/wait_sources.h"
#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::serial {
namespace {

using platform::port::Descriptor;

using test_support::ReadAvailable;

class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    master_.Reset(::posix_openpt(O_RDWR | O_NOCTTY));
    ASSERT_TRUE(master_.Valid());
    ASSERT_EQ(::grantpt(master_.Get()), 0);
    ASSERT_EQ(::unlockpt(master_.Get()), 0);
    device_ = ::ptsname(master_.Get());
    ::setenv("DOOR_COM1", device_.c_str(), 1);
    SetPortNumber(0);
    OpenPort();
  }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }

  Descriptor master_;
  std::string device_;
};

TEST_F(SerialLineTest, BytesTravelBothWaysUnchanged) {
  EXPECT_TRUE(CarrierPresent());
  // A raw line: no CR added to LF, no 8th bit stripped, no echo of what the caller types.
  SendString("line\n\xC4\xB3\r");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(master_.Get()), "line\n\xC4\xB3\r");

  ASSERT_EQ(::write(master_.Get(), "q\r\x03\xE9", 4), 4);
  std::string keys;
  for (int polls = 0; keys.size() < 4 && polls < 100; ++polls) {
    if (CharReady()) {
      keys.push_back(static_cast<char>(ReadChar()));
    } else {
      platform::WaitOnSources(20000);
    }
  }
  EXPECT_EQ(keys, "q\r\x03\xE9");
  EXPECT_EQ(ReadAvailable(master_.Get(), 50), "");
}

TEST_F(SerialLineTest, TheOtherSideGoingIsCarrierLoss) {
  EXPECT_TRUE(CarrierPresent());
  master_.Reset();
  EXPECT_FALSE(CarrierPresent());
  SendString("nobody");
  DrainOutput();
}

TEST_F(SerialLineTest, HangingUpWithoutModemLinesClosesTheLine) {
  SetDtr(false);
  EXPECT_FALSE(CarrierPresent());
  pollfd p{master_.Get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 1000), 1);
  EXPECT_NE(p.revents & POLLHUP, 0) << "the master sees the line closed";
}

}  // namespace
}  // namespace tolven::serial
