// DOOR_COMn=door32: the link the board names in DOOR32.SYS. A serial line on a pseudo-terminal
// (comm type 1), a telnet socket the board has negotiated (comm type 2), the local call
// (comm type 0), and every way the file or its handle can be wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/wait_sources.h"
#include "platform/dos/dos.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"
#include "platform/ports/port_select.h"
#include "runtime/serial/port.h"
#include "tests/platform/dos/dos_test_dir.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::serial {
namespace {

using platform::port::Descriptor;
using test_support::ReadAvailable;

constexpr char kIac = '\xFF';

class Door32Test : public ::testing::Test {
 protected:
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }

  // Writes DOOR32.SYS (under `name` in the board's directory) and points DOOR_COM1 at it.
  std::string WriteDoor32(const std::string& typeLine, const std::string& handleLine,
                          const std::string& name = "DOOR32.SYS") {
    const std::string path = dir_.Linux(name);
    std::ofstream(path, std::ios::binary)
        << typeLine << "\r\n"
        << handleLine << "\r\n38400\r\nTest BBS\r\n1\r\nAnn Lee\r\nAnnie\r\n50\r\n60\r\n1\r\n1\r\n";
    return path;
  }
  void Use(const std::string& value) { ::setenv("DOOR_COM1", value.c_str(), 1); }

  test_support::DosTestDir dir_;
};

TEST_F(Door32Test, CommType2IsATelnetCallTheBoardHasNegotiated) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor caller(pair[1]);
  Use("door32:" + WriteDoor32("2", std::to_string(pair[0])));
  SetPortNumber(0);
  OpenPort();
  ASSERT_NE(ActiveDriver(), nullptr);
  // The door starts no negotiation of its own.
  EXPECT_EQ(ReadAvailable(caller.Get(), 200), "");

  // A doubled 255 is one key; a subnegotiation and a command are taken out.
  const std::string typed = std::string("a") + kIac + kIac + "b" + kIac +
                            "\xFA\x18"
                            "\x00"
                            "xterm" +
                            kIac + "\xF0" + "c" + kIac +
                            "\xF1"
                            "d";
  ASSERT_EQ(::write(caller.Get(), typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(test_support::ReadKeys(5),
            "a\xFF"
            "bcd");
  EXPECT_EQ(ReadAvailable(caller.Get(), 200), "") << "the door answered what nobody asked";

  SendString("x\xFFy");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller.Get()), std::string("x") + kIac + kIac + "y");
  EXPECT_TRUE(CarrierPresent());
  caller.Reset();
  for (int polls = 0; polls < 100 && CarrierPresent(); ++polls) platform::WaitOnSources(10000);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(Door32Test, CommType1IsTheSerialDriverOnTheInheritedLine) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  Descriptor line(master);
  // Found as a lower-case file in the start directory, as boards on Linux write it.
  WriteDoor32("1", std::to_string(slave), "door32.sys");
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Linux());
  Use("door32");
  SetPortNumber(0);
  OpenPort();
  std::filesystem::current_path(back);
  ASSERT_NE(ActiveDriver(), nullptr);
  EXPECT_TRUE(CarrierPresent());

  SendString("hello\r\n");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(master), "hello\r\n");  // raw: no line-end translation
  ASSERT_EQ(::write(master, "k\r", 2), 2);
  EXPECT_EQ(test_support::ReadKeys(2), "k\r");
  EXPECT_EQ(InheritedLinkEnv(), "DOOR_COM1=fd:" + std::to_string(slave));
}

TEST_F(Door32Test, CommType0MakesTheCallLocal) {
  Use("door32:" + platform::dos::ToDosPath(WriteDoor32("0", "0")));
  SetPortNumber(0);
  OpenPort();
  EXPECT_EQ(Serial.PortNumber, kNoPort);
  EXPECT_EQ(ActiveDriver(), nullptr);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(Door32Test, AFileOrHandleThatWillNotDoNamesTheFileAndTheFault) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  Descriptor pipeRead(pipeEnds[0]), pipeWrite(pipeEnds[1]);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor socketEnd(pair[0]), socketPeer(pair[1]);
  const int closed = ::dup(STDERR_FILENO);
  ::close(closed);
  const struct {
    std::string type, handle, why;
  } cases[] = {
      {"3", "5", "the comm type on line 1 is \"3\", not 0, 1 or 2"},
      {"", "5", "the comm type on line 1 is \"\", not 0, 1 or 2"},
      {"telnet", "5", "the comm type on line 1 is \"telnet\", not 0, 1 or 2"},
      {"2", "", "the handle on line 2 is \"\", not a descriptor number"},
      {"2", "-4", "the handle on line 2 is \"-4\", not a descriptor number"},
      {"2", std::to_string(closed), "handle " + std::to_string(closed) + " is not an open descriptor"},
      {"2", std::to_string(pipeEnds[0]), "handle " + std::to_string(pipeEnds[0]) + " of comm type 2 is not a socket"},
      {"1", std::to_string(pair[0]),
       "handle " + std::to_string(pair[0]) + " of comm type 1 is not a serial line (a terminal)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = WriteDoor32(c.type, c.handle);
    Use("door32:" + path + ",xterm");
    std::unique_ptr<platform::PortDriver> driver = platform::MakePortDriver(0);
    EXPECT_NE(driver->Initialize(), platform::kFossilSignature);
    EXPECT_EQ(platform::LastPortSetupError(), "DOOR_COM1=door32:" + path + ",xterm: " + path + ": " + c.why);
  }

  Use("door32:" + dir_.Linux("NOWHERE.SYS"));
  EXPECT_NE(platform::MakePortDriver(0)->Initialize(), platform::kFossilSignature);
  EXPECT_NE(
      platform::LastPortSetupError().find(dir_.Linux("NOWHERE.SYS") + ": cannot be read: No such file or directory"),
      std::string::npos)
      << platform::LastPortSetupError();
}

// The file is read under the guards of every drop file: what is no drop file is refused at
// once, naming it, and never read without end.
TEST_F(Door32Test, WhatIsNoDropFileIsRefusedWithoutWaitingOrGrowing) {
  ASSERT_EQ(::mkfifo(dir_.Linux("FIFO.SYS").c_str(), 0600), 0);
  {
    std::ofstream huge(dir_.Linux("HUGE.SYS"), std::ios::binary);
    huge << "2\r\n" << std::string(1 << 20, '7');
  }
  const struct {
    std::string path, why;
  } cases[] = {
      {"/dev/zero", "/dev/zero: a device, not a regular file"},
      {dir_.Linux("FIFO.SYS"), dir_.Linux("FIFO.SYS") + ": a FIFO, not a regular file"},
      {dir_.Linux("HUGE.SYS"), dir_.Linux("HUGE.SYS") + ": longer than 64 KiB: not a drop file"},
      {dir_.Dos("FIFO.SYS"), dir_.Linux("FIFO.SYS") + ": a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Use("door32:" + c.path);
    EXPECT_NE(platform::MakePortDriver(0)->Initialize(), platform::kFossilSignature);
    EXPECT_EQ(platform::LastPortSetupError(), "DOOR_COM1=door32:" + c.path + ": " + c.why);
  }
}

// A board's DOOR32.SYS for an unset DOOR_COM1: a socket handle is the caller's telnet link;
// -1, a standard stream or a closed descriptor is standard input and output.
TEST_F(Door32Test, TheBoardsHandleServesAnUnsetPortAndAnythingElseIsStdio) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Descriptor caller(pair[1]);
  ::unsetenv("DOOR_COM1");
  platform::port::UseDoor32ForUnsetLink(platform::dos::ToDosPath(WriteDoor32("2", std::to_string(pair[0]))));
  SetPortNumber(0);
  OpenPort();
  ASSERT_NE(ActiveDriver(), nullptr);
  SendString("hi");
  DrainOutput();
  EXPECT_EQ(ReadAvailable(caller.Get()), "hi");
  ClosePort();

  for (const char* handle : {"-1", "0", "999"}) {
    SCOPED_TRACE(handle);
    platform::port::UseDoor32ForUnsetLink(platform::dos::ToDosPath(WriteDoor32("2", handle)));
    const std::unique_ptr<platform::PortDriver> driver = platform::MakePortDriver(0);
    EXPECT_EQ(driver->Initialize(), platform::kFossilSignature);
    EXPECT_EQ(platform::port::CheckLink(0).link, "DOOR_COM1 (unset: the handle of the board's DOOR32.SYS, else stdio)");
  }
}

}  // namespace
}  // namespace tolven::serial
