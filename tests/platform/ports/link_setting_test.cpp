// DOOR_COMn values: what each one selects, and why a bad one leaves the port without a driver.
#include "platform/ports/port_select.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ports/port_auto.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"
#include "tests/support/shell_tools.h"

namespace tolven::platform::port {
namespace {

// Each row compares all the fields, not just those its link uses: -1, the empty string and 0 are
// what the parser leaves in the unused ones. An empty value selects stdio. The brackets around an
// IPv6 address separate its colons from the one before the port and are not part of the host, so
// "tcp:[::1]:23" gives host "::1" and port 23.
TEST(LinkSettingTest, GoodValuesSelectTheirLink) {
  struct Case {
    const char* value;
    LinkKind kind;
    int fd;
    const char* host;
    int port;
    const char* device;
    bool utf8;
  };
  // clang-format off
  const Case cases[] = {
      {"", LinkKind::Stdio, -1, "", 0, "", false},
      {"stdio", LinkKind::Stdio, -1, "", 0, "", false},
      {"stdio,utf8", LinkKind::Stdio, -1, "", 0, "", true},
      {"fd:0", LinkKind::Descriptor, 0, "", 0, "", false},
      {"fd:17,utf8", LinkKind::Descriptor, 17, "", 0, "", true},
      {"tcp:127.0.0.1:2323", LinkKind::Tcp, -1, "127.0.0.1", 2323, "", false},
      {"tcp:localhost:65535,utf8", LinkKind::Tcp, -1, "localhost", 65535, "", true},
      {"tcp:[::1]:23", LinkKind::Tcp, -1, "::1", 23, "", false},
      {"/dev/ttyS0", LinkKind::SerialLine, -1, "", 0, "/dev/ttyS0", false},
      {"/dev/ttyUSB1,utf8", LinkKind::SerialLine, -1, "", 0, "/dev/ttyUSB1", true},
      {"connect:127.0.0.1:4000", LinkKind::Connect, -1, "127.0.0.1", 4000, "", false},
      {"connect:[::1]:4000,utf8", LinkKind::Connect, -1, "::1", 4000, "", true},
      {"door32", LinkKind::Door32, -1, "", 0, "", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkSetting s = ParseLinkSetting(c.value);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.fd, c.fd);
    EXPECT_EQ(s.host, c.host);
    EXPECT_EQ(s.port, c.port);
    EXPECT_EQ(s.device, c.device);
    EXPECT_EQ(s.utf8, c.utf8);
    EXPECT_EQ(s.error, "");
  }
}

TEST(LinkSettingTest, TheAutoSuffixGoesWithAnyLinkAndAWaitInMilliseconds) {
  for (const char* value : {"stdio,auto", "fd:3,auto,utf8", "tcp:127.0.0.1:23,auto", "connect:h:1,telnet,auto"}) {
    const LinkSetting s = ParseLinkSetting(value);
    EXPECT_TRUE(s.autoDetect) << value;
    EXPECT_EQ(s.error, "") << value;
  }
  EXPECT_FALSE(ParseLinkSetting("fd:3,utf8").autoDetect);
  // No value and an empty value both mean the default wait. "0" is a real setting, a wait of no
  // time at all, and must not be mistaken for a missing one.
  EXPECT_EQ(ParseProbeWait(nullptr).wait, kDefaultProbeWait);
  EXPECT_EQ(ParseProbeWait("").wait, kDefaultProbeWait);
  EXPECT_EQ(ParseProbeWait("0").wait, std::chrono::milliseconds(0));
  EXPECT_EQ(ParseProbeWait("30000").wait, std::chrono::milliseconds(30000));
  // The largest wait accepted is 30000, so 30001 fails by one. The whole text must be digits: a
  // sign, a unit or a leading blank makes it an error and is not skipped.
  for (const char* bad : {"30001", "-1", "2s", " 100"}) EXPECT_NE(ParseProbeWait(bad).error, "") << bad;
}

// The same flags must come out whichever suffix is written first, and a suffix that is absent must
// leave its flag off. The telnet rows all use connect, the one kind of link that takes that
// suffix.
TEST(LinkSettingTest, SuffixesComeInAnyOrder) {
  const struct {
    const char* value;
    LinkKind kind;
    bool utf8, xterm, telnet;
  } cases[] = {
      {"fd:3,xterm", LinkKind::Descriptor, false, true, false},
      {"fd:3,utf8,xterm", LinkKind::Descriptor, true, true, false},
      {"fd:3,xterm,utf8", LinkKind::Descriptor, true, true, false},
      {"tcp:127.0.0.1:2323,utf8,xterm", LinkKind::Tcp, true, true, false},
      {"door32,utf8,xterm", LinkKind::Door32, true, true, false},
      {"connect:localhost:4000,telnet", LinkKind::Connect, false, false, true},
      {"connect:localhost:4000,xterm,telnet,utf8", LinkKind::Connect, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkSetting s = ParseLinkSetting(c.value);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.utf8, c.utf8);
    EXPECT_EQ(s.xterm, c.xterm);
    EXPECT_EQ(s.telnet, c.telnet);
  }
}

// door32:PATH keeps the path as it is written, DOS or Linux.
TEST(LinkSettingTest, Door32NamesItsFile) {
  // The colon after the drive letter and the backslashes belong to the path; just the suffix from
  // the comma on is taken off.
  EXPECT_EQ(ParseLinkSetting("door32:C:\\NODE1\\DOOR32.SYS,xterm").door32File, "C:\\NODE1\\DOOR32.SYS");
  EXPECT_EQ(ParseLinkSetting("door32:/srv/bbs/node1/door32.sys").door32File, "/srv/bbs/node1/door32.sys");
}

// The reason is looked for as a part of the error, so a row may give just the piece that matters.
// Kinds are matched in lower case and a suffix cannot stand alone, hence "STDIO" and "utf8" are
// unknown kinds. The port limits are tested just outside the range, with 0 and 65536, and
// 99999999999 does not fit in a 32-bit int.
TEST(LinkSettingTest, BadValuesSayWhy) {
  const struct {
    const char* value;
    const char* why;
  } cases[] = {
      {"serial", "unknown kind of link"},
      {"STDIO", "unknown kind of link"},
      {"utf8", "unknown kind of link"},
      {",utf8x", "unknown kind of link"},
      {"/dev/", "unknown kind of link"},
      {"/tmp/socket", "unknown kind of link"},
      {"fd:", "\"\" is not a descriptor number"},
      {"fd:-1", "\"-1\" is not a descriptor number"},
      {"fd:3x", "\"3x\" is not a descriptor number"},
      {"fd:99999999999", "is not a descriptor number"},
      {"tcp:2323", "the address needs HOST:PORT"},
      {"tcp::2323", "the address has no host"},
      {"tcp:127.0.0.1:", "\"\" is not a TCP port number"},
      {"tcp:127.0.0.1:0", "\"0\" is not a TCP port number"},
      {"tcp:127.0.0.1:65536", "\"65536\" is not a TCP port number"},
      {"tcp:127.0.0.1:http", "\"http\" is not a TCP port number"},
      {"door32:", "unknown kind of link"},
      {"door32x", "unknown kind of link"},
      {"connect:4000", "the address needs HOST:PORT"},
      {"connect:127.0.0.1:0", "\"0\" is not a TCP port number"},
      {"fd:3,telnet", "the ,telnet suffix belongs to connect:HOST:PORT"},
      {"tcp:127.0.0.1:23,telnet", "the ,telnet suffix belongs to connect:HOST:PORT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const LinkSetting s = ParseLinkSetting(c.value);
    EXPECT_EQ(s.kind, LinkKind::Invalid);
    EXPECT_NE(s.error.find(c.why), std::string::npos) << s.error;
    EXPECT_FALSE(s.utf8);
  }
}

// A descriptor number that is certainly closed.
int ClosedDescriptor() {
  // The number is free again after the close, but it stays closed just until the process next
  // opens something, which may be given the same number.
  const int fd = ::dup(STDERR_FILENO);
  ::close(fd);
  return fd;
}

// A TCP port on 127.0.0.1 that a socket of this test holds.
struct BusyPort {
  // The default of 0 for port is applied before this body runs, so the number stored by
  // ListenOnLoopback is kept. The socket member then holds the port for as long as the object
  // lives.
  BusyPort() { socket.Reset(test_support::ListenOnLoopback(1, port)); }
  Descriptor socket;
  int port = 0;
};

TEST(LinkSettingTest, ALinkThatCannotBeSetUpFailsToInitializeAndNamesTheSetting) {
  // Made before the closed descriptor number is picked; a socket opened afterwards could be given
  // that very number and turn it into an open one.
  BusyPort busy;
  const std::string closedFd = "fd:" + std::to_string(ClosedDescriptor());
  const std::string inUse = "tcp:127.0.0.1:" + std::to_string(busy.port);
  const struct {
    std::string value;
    const char* why;
  } cases[] = {
      {"modem", "unknown kind of link"},
      {"fd:x", "is not a descriptor number"},
      {closedFd, "is not open"},
      {closedFd + ",utf8", "is not open"},
      {inUse, "Address already in use"},
      {"/dev/tolven-no-such-line", "cannot open /dev/tolven-no-such-line: No such file or directory"},
      {"/dev/null", "/dev/null is not a serial line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv("DOOR_COM3", c.value.c_str(), 1);
    // Ports count from 0 here and from 1 in the variable names, so index 2 reads DOOR_COM3. The
    // variable has to be set before this point.
    std::unique_ptr<PortDriver> driver = MakePortDriver(2);
    // Initialize reports success by returning the signature, so any other value means that the
    // port has no driver. The reason is then fetched separately from LastPortSetupError.
    EXPECT_NE(driver->Initialize(), kFossilSignature);
    EXPECT_EQ(driver->Status(), 0);
    const std::string error = LastPortSetupError();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The message opens with the setting as it was written, suffixes included, for example
    // "DOOR_COM3=fd:x: ".
    EXPECT_EQ(error.rfind("DOOR_COM3=" + c.value + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  ::unsetenv("DOOR_COM3");
}

TEST(LinkSettingTest, PortsBeyondCom8HaveNoLink) {
  // Index 8 is COM9, the first one past the last port, and the error names it by that number.
  std::unique_ptr<PortDriver> driver = MakePortDriver(8);
  EXPECT_NE(driver->Initialize(), kFossilSignature);
  EXPECT_NE(LastPortSetupError().find("COM9: no such port"), std::string::npos) << LastPortSetupError();
}

TEST(LinkSettingTest, AGoodLinkLeavesNoSetupError) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Holds the far end open for the whole test, so the driver's end stays connected while it is
  // being set up.
  Descriptor peer(pair[1]);
  ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  std::unique_ptr<PortDriver> driver = MakePortDriver(0);
  EXPECT_EQ(driver->Initialize(), kFossilSignature);
  // Setup errors are read through a free function, so a failure left by an earlier test in the
  // same process must not show after a good setup.
  EXPECT_EQ(LastPortSetupError(), "");
  // The link is given back in the form the setting uses, with the same descriptor number that was
  // passed in.
  EXPECT_EQ(driver->InheritedLink(), "fd:" + std::to_string(pair[0]));
  ::unsetenv("DOOR_COM1");
}

}  // namespace
}  // namespace tolven::platform::port
