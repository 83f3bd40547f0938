// The telnet link: the protocol on its own (bytes from the client in, keys and answers out),
// and the tcp: link with a client socket of the test on 127.0.0.1.
#include "platform/ports/port_tcp.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/console/wait_sources.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_link.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::platform::port {
namespace {

// These are char values, not unsigned numbers, so they can go straight into the strings that the
// tests feed and compare.
constexpr char IAC = '\xFF', SB = '\xFA', SE = '\xF0', WILL = '\xFB', WONT = '\xFC', DO = '\xFD', DONT = '\xFE',
               NOP = '\xF1';
constexpr char BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, COMPRESS2 = 86;

// Keeps zero bytes, which a string made from a plain literal would be cut at. BINARY is 0, so most
// expected negotiations contain one.
std::string Bytes(std::initializer_list<char> bytes) { return std::string(bytes); }

// Collects both outputs of a protocol created without the terminal type argument. The callbacks
// capture `this`, so an object must stay where it was made: a copy would go on writing to the
// first one. The strings stand before `protocol` so that they exist before it and are destroyed
// after it.
struct Recorded {
  std::string toClient, keys;
  TelnetProtocol protocol{
      [this](const std::uint8_t* b, std::size_t n) { toClient.append(reinterpret_cast<const char*>(b), n); },
      [this](const std::uint8_t* b, std::size_t n) { keys.append(reinterpret_cast<const char*>(b), n); }};
  void Feed(std::string_view bytes) {
    protocol.FromClient(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
};

TEST(TelnetProtocolTest, OpensWithBinaryEchoAndSuppressGoAhead) {
  Recorded t;
  t.protocol.Start();
  EXPECT_EQ(t.toClient, Bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, ECHO, IAC, WILL, SGA}));
  // The door's own offer is not enough: binary output counts as agreed only once the client's DO
  // BINARY has come, and a later DONT BINARY ends it again.
  EXPECT_FALSE(t.protocol.BinaryToClient());
  t.toClient.clear();
  t.Feed(Bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, ECHO, IAC, DO, SGA}));
  EXPECT_EQ(t.toClient, "") << "agreement to what the door offered needs no answer";
  EXPECT_TRUE(t.protocol.BinaryToClient());
  t.Feed(Bytes({IAC, DONT, BINARY}));
  EXPECT_FALSE(t.protocol.BinaryToClient());
  EXPECT_EQ(t.keys, "");
}

// A refusal mirrors the request: WILL is answered by DONT and DO by WONT, each with the same
// option byte. This also holds without Start having been called.
TEST(TelnetProtocolTest, OptionsTheDoorDoesNotKnowAreRefused) {
  Recorded t;
  t.Feed(Bytes({IAC, WILL, TTYPE, IAC, DO, NAWS}));
  EXPECT_EQ(t.toClient, Bytes({IAC, DONT, TTYPE, IAC, WONT, NAWS}));
  EXPECT_EQ(t.keys, "");
}

// Asked to ask, the door asks for the terminal type and takes the first name the client gives,
// if it is one; without being asked it refuses the option as any other.
TEST(TelnetProtocolTest, TheTerminalTypeIsAskedForOnlyWhenWanted) {
  std::string toClient, keys;
  TelnetProtocol protocol(
      [&](const std::uint8_t* b, std::size_t n) { toClient.append(reinterpret_cast<const char*>(b), n); },
      [&](const std::uint8_t* b, std::size_t n) { keys.append(reinterpret_cast<const char*>(b), n); }, true);
  // `Recorded` cannot serve here, as it leaves out the last constructor argument, which turns the
  // terminal type request on.
  const auto feed = [&](std::string_view bytes) {
    protocol.FromClient(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  };
  protocol.Start();
  EXPECT_EQ(toClient, Bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, TTYPE}));
  toClient.clear();
  // The client only agrees here to talk about its terminal type. The name is then requested by a
  // subnegotiation whose byte 1 means SEND; the client's reply carries 0, meaning IS, before the
  // name.
  feed(Bytes({IAC, WILL, TTYPE}));
  EXPECT_EQ(toClient, Bytes({IAC, SB, TTYPE, 1, IAC, SE}));
  // The order of the cases matters, because all of them go to the same protocol. The first five
  // must leave the name empty, "XTERM" then sets it, and "ansi" must not replace it. With "ansi"
  // moved up, the expected names would no longer fit.
  const struct {
    std::string sub;
    const char* name;
  } cases[] = {
      {Bytes({IAC, SB, TTYPE, 1, 'x', IAC, SE}), ""},                              // SEND, not IS
      {Bytes({IAC, SB, TTYPE, 0, 'a', ' ', 'b', IAC, SE}), ""},                    // not one word
      {Bytes({IAC, SB, TTYPE, 0, IAC, SE}), ""},                                   // empty
      {Bytes({IAC, SB, TTYPE, 0}) + std::string(41, 'x') + Bytes({IAC, SE}), ""},  // too long
      {Bytes({IAC, SB, NAWS, 0, 'v', 't', IAC, SE}), ""},                          // another option
      {Bytes({IAC, SB, TTYPE, 0, 'X', 'T', 'E', 'R', 'M', IAC, SE}), "XTERM"},
      {Bytes({IAC, SB, TTYPE, 0, 'a', 'n', 's', 'i', IAC, SE}), "XTERM"},  // the first name stays
  };
  for (const auto& c : cases) {
    feed(c.sub);
    EXPECT_EQ(protocol.TerminalType(), c.name);
  }
  // Plain data directly after the last subnegotiation is a key again, and no letter of the names
  // has leaked into the keys.
  feed("k");
  EXPECT_EQ(keys, "k");
}

// Each case gives the client's bytes and the keys left of them. In "two enters", "\r\r\n" gives
// two carriage returns, as only the line feed right after a carriage return is dropped; a lone one
// is a key. In "no option byte", the IAC SE directly after SB does not end the subnegotiation: 'x'
// is still swallowed, and the second IAC SE ends it. In the two "cut by" cases another command
// ends it without IAC SE, so 'k' comes through.
TEST(TelnetProtocolTest, OnlyDataBecomesKeys) {
  const struct {
    const char* name;
    std::string in, keys;
  } cases[] = {
      {"plain", "abc", "abc"},
      {"escaped 255", Bytes({'a', IAC, IAC, 'b'}),
       "a\xFF"
       "b"},
      {"commands", Bytes({'a', IAC, NOP, IAC, '\xF6', IAC, '\xF4', IAC, '\xF3', 'b'}), "ab"},
      {"negotiation", Bytes({'a', IAC, WILL, ECHO, IAC, DONT, SGA, 'b'}), "ab"},
      {"terminal type", Bytes({IAC, SB, TTYPE, 0}) + "ANSI" + Bytes({IAC, SE}) + "k", "k"},
      {"window size", Bytes({IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'k'}), "k"},
      {"255 inside", Bytes({IAC, SB, NAWS, 0, IAC, IAC, 0, 24, IAC, SE, 'k'}), "k"},
      {"compression offer", Bytes({IAC, SB, COMPRESS2, IAC, SE}) + "plain", "plain"},
      {"no option byte", Bytes({IAC, SB, IAC, SE, 'x', IAC, SE, 'k'}), "k"},
      {"cut by a command", Bytes({IAC, SB, TTYPE, 'a', IAC, NOP, 'k'}), "k"},
      {"cut by a negotiation", Bytes({IAC, SB, TTYPE, 'a', IAC, WILL, ECHO, 'k'}), "k"},
      {"stray end", Bytes({IAC, SE, 'k'}), "k"},
      {"enter as CR NUL", Bytes({'a', '\r', 0, 'b'}), "a\rb"},
      {"enter as CR LF", "a\r\nb", "a\rb"},
      {"two enters", "\r\r\n", "\r\r"},
      {"lone LF and NUL", Bytes({'\n', 0}), Bytes({'\n', 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded whole;
    whole.Feed(c.in);
    EXPECT_EQ(whole.keys, c.keys);
    // The same bytes one at a time: nothing depends on where a read ends.
    Recorded split;
    // This splits pairs such as IAC IAC and CR LF over two calls, so the protocol has to carry its
    // state from one call to the next.
    for (char b : c.in) split.Feed(std::string_view(&b, 1));
    EXPECT_EQ(split.keys, c.keys);
  }
}

// Whatever state garbage leaves behind, this gets the protocol back to plain data.
const std::string kRecover = Bytes({'Z', IAC, SE, IAC, NOP}) + "OK";

TEST(TelnetProtocolTest, GarbageAndHugeSubnegotiationsNeverHurt) {
  Recorded huge;
  // A subnegotiation of 100 KiB is swallowed up to its IAC SE, however long it is, and brings
  // neither keys nor an answer; the data after it arrives whole.
  huge.Feed(Bytes({IAC, SB, TTYPE, 0}) + std::string(100 * 1024, 'x') + Bytes({IAC, SE}) + "OK");
  EXPECT_EQ(huge.keys, "OK");
  EXPECT_EQ(huge.toClient, "");

  // With a fixed seed, a given standard library produces the same garbage on each run, so the
  // round number in a failure message is enough to find the case again.
  std::mt19937 random(1954);
  std::uniform_int_distribution<int> byte(0, 255), length(1, 600);
  // Bytes near IAC come often, so every state is visited.
  const char special[] = {IAC, SB, SE, WILL, WONT, DO, DONT, '\r', 0, '\n'};
  for (int round = 0; round < 200; ++round) {
    Recorded t;
    std::string garbage;
    for (int i = 0, n = length(random); i < n; ++i) {
      const int b = byte(random);
      // Values below 96, three in eight, are turned into special bytes: 13 gives index 13 % 10 =
      // 3, which is WILL. The letters 'O' and 'K' are below 96 too, so garbage cannot contain
      // them, and an "OK" at the end of the keys can come only from kRecover.
      garbage.push_back(b < 96 ? special[b % sizeof special] : static_cast<char>(b));
    }
    t.Feed(garbage);
    // The 'Z' uses up a pending option or command byte. IAC SE then closes an open subnegotiation,
    // or is dropped as a stray end if none is open.
    t.Feed(kRecover);
    // Only the end is compared, since data bytes in the garbage, and possibly the 'Z', rightly
    // become keys as well.
    ASSERT_TRUE(t.keys.ends_with("OK")) << "round " << round;
  }
}

// Tries for about 5 seconds, 500 times with 10 ms between, because the door may not be listening
// yet when the client thread starts. Each attempt takes a new socket, as the state of one whose
// connect failed is not defined by POSIX. The result is an invalid descriptor if no attempt
// succeeds, so callers have to check it.
Descriptor ConnectTo(int port) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    Descriptor s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

using test_support::ReadAvailable;

class TelnetLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    const int port = test_support::FreeTcpPort();
    ::setenv("DOOR_COM1", ("tcp:127.0.0.1:" + std::to_string(port)).c_str(), 1);
    // OpenPort blocks until somebody connects, so the client has to run in its own thread. The
    // thread writes `caller_`, and the test reads it only after the join, so no lock is needed.
    std::thread client([&] { caller_ = ConnectTo(port); });
    serial::SetPortNumber(0);
    serial::OpenPort();  // waits for the caller
    client.join();
    ASSERT_TRUE(caller_.Valid());
    platform::FlushWaitSources();
    // Taking the opening offers off the socket here lets each test compare later output without
    // them.
    ASSERT_EQ(ReadAvailable(caller_.Get()),
              Bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, ECHO, IAC, WILL, SGA}));
  }
  void TearDown() override {
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
  }

  void Send(std::string_view bytes) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(::write(caller_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  Descriptor caller_;
};

TEST_F(TelnetLinkTest, KeysArriveWithoutTheProtocolAndTextLeavesEscaped) {
  // The four agreements vanish, IAC IAC becomes one 0xFF, and CR NUL becomes a bare carriage
  // return. That leaves four keys from this one write.
  Send(Bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, ECHO, IAC, DO, SGA}) + "hi" + Bytes({IAC, IAC, '\r', 0}));
  EXPECT_EQ(test_support::ReadKeys(4), "hi\xFF\r");
  serial::SendString("\xFF\xC4\r\n");
  serial::DrainOutput();
  // Going out, only 0xFF is doubled. CR LF passes unchanged, as it would even without binary mode.
  EXPECT_EQ(ReadAvailable(caller_.Get()), Bytes({IAC, IAC, '\xC4', '\r', '\n'}));
}

// The fixture's client has not answered the offers, so binary is not agreed, and a carriage return
// without a line feed after it gets a NUL.
TEST_F(TelnetLinkTest, BeforeBinaryIsAgreedACarriageReturnLeavesAsCrNul) {
  serial::SendString("a\rb");
  serial::DrainOutput();
  EXPECT_EQ(ReadAvailable(caller_.Get()), Bytes({'a', '\r', 0, 'b'}));
}

TEST_F(TelnetLinkTest, TheClientLeavingIsCarrierLossAndDtrEndsTheConnection) {
  EXPECT_TRUE(serial::CarrierPresent());
  serial::SendString("bye");
  // No DrainOutput comes before this: text already sent must still reach the caller when DTR
  // drops.
  serial::SetDtr(false);
  EXPECT_FALSE(serial::CarrierPresent());
  EXPECT_EQ(ReadAvailable(caller_.Get()), "bye");
  char byte;
  // A read of 0 bytes is the end of the stream, which shows that the connection itself was closed
  // and not just reported as lost.
  EXPECT_EQ(::read(caller_.Get(), &byte, 1), 0);
}

// On a tcp: link with ",auto" the door asks for the terminal type too; the name settles what
// the probe's answers leave open, and never stands in for them.
TEST(TelnetAutoLinkTest, TheTerminalTypeAddsToTheProbeAndNeverReplacesIt) {
  for (const bool answersFirstRequest : {true, false}) {
    SCOPED_TRACE(answersFirstRequest ? "the first request answered" : "no answer");
    util::ResetModuleStates();
    const int port = test_support::FreeTcpPort();
    ::setenv("DOOR_COM1", ("tcp:127.0.0.1:" + std::to_string(port) + ",auto").c_str(), 1);
    ::setenv("DOOR_PROBE_WAIT", "700", 1);
    Descriptor caller;
    // Keeps everything received so far, so a request that arrived together with an earlier one is
    // still found by the next readUntil.
    std::string seen;
    // Reads until `wanted` has come, at most 5 seconds.
    const auto readUntil = [&](std::string_view wanted) {
      for (int i = 0; i < 250 && seen.find(wanted) == std::string::npos; ++i)
        seen += ReadAvailable(caller.Get(), 20, 5);
      return seen.find(wanted) != std::string::npos;
    };
    const auto write = [&](std::string_view bytes) {
      return ::write(caller.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    };
    // Plain bools are enough: the client thread writes them, and they are read after the join.
    bool asked = false, sentName = false;
    std::thread client([&] {
      caller = ConnectTo(port);
      if (!caller.Valid() || !readUntil(Bytes({IAC, DO, TTYPE})) || !write(Bytes({IAC, WILL, TTYPE}))) return;
      asked = readUntil(Bytes({IAC, SB, TTYPE, 1, IAC, SE}));
      sentName = asked && write(Bytes({IAC, SB, TTYPE, 0}) + "xterm-256color" + Bytes({IAC, SE}));
      // ESC[6n asks for the cursor position, and the reply names row 1, column 1. In the second
      // round the client gives its name but leaves this request unanswered.
      if (sentName && answersFirstRequest && readUntil("\x1b[6n")) write("\x1b[1;1R");
    });
    serial::SetPortNumber(0);
    const bool opened = serial::OpenPort();
    // The join has to come before the ASSERT, since returning with a joinable thread would
    // terminate the whole test program.
    client.join();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(asked && sentName);
    EXPECT_EQ(serial::ActiveDriver()->TerminalType(), "xterm-256color");
    // The name is recorded in both rounds, but "xterm-256color" alone does not make the caller an
    // xterm: without the probe's answer both values stay false.
    EXPECT_EQ(serial::CallerTerminalAnswered(), answersFirstRequest);
    EXPECT_EQ(serial::CallerOnXterm(), answersFirstRequest);
    util::ResetModuleStates();
  }
  ::unsetenv("DOOR_COM1");
  ::unsetenv("DOOR_PROBE_WAIT");
}

// A client that negotiates without end and reads nothing: the door's answers fill the link,
// and the wait for room to send reads no more negotiations meanwhile (each read would queue
// another answer and another wait, until the stack overflows). The wait ends as for any caller
// who takes no output: once the call ends, what is not taken within a second is dropped.
TEST_F(TelnetLinkTest, AClientThatNegotiatesAndNeverReadsCannotStackUpWaits) {
  // Small socket buffers on both sides fill quickly, so the door soon has to wait for room.
  const int small = 4096;
  ::setsockopt(caller_.Get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ::setsockopt(serial::CallerFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  std::atomic<bool> stop = false;
  std::thread negotiator([&] {
    std::string offers;
    // Both options are ones the door refuses, so each six-byte group calls for two answers of
    // three bytes.
    for (int i = 0; i < 1024; ++i) offers += Bytes({IAC, DO, NAWS, IAC, WILL, TTYPE});
    const int fd = caller_.Get();
    while (!stop) {
      pollfd room{fd, POLLOUT, 0};
      // MSG_DONTWAIT and the 50 ms poll keep this thread from blocking on a full socket, so that
      // it notices `stop` and can be joined.
      if (::poll(&room, 1, 50) > 0)
        static_cast<void>(::send(fd, offers.data(), offers.size(), MSG_NOSIGNAL | MSG_DONTWAIT));
    }
  });
  int waits = 0;
  const auto started = std::chrono::steady_clock::now();
  platform::SetSendWaitHook([&] {
    ++waits;
    // Asks for the port status from inside the wait, which is the nested call that must not start
    // another wait.
    static_cast<void>(serial::PortStatus());
    if (std::chrono::steady_clock::now() - started > std::chrono::seconds(2)) platform::RequestEnd();
  });
  // One MiB is far more than the two small buffers hold, so the send has to wait.
  serial::SendString(std::string(1 << 20, 'x'));
  serial::DrainOutput();
  stop = true;
  negotiator.join();
  // The hook refers to locals of this test and must be gone before they are. The end request is
  // cleared as well, or it would still stand for the tests that follow.
  platform::SetSendWaitHook(nullptr);
  platform::ClearEndRequests();
  // Without at least one wait, the test would have passed without reaching the case it is about.
  EXPECT_GT(waits, 0);
  EXPECT_TRUE(serial::CarrierPresent()) << "a caller who does not read is still there";
}

TEST_F(TelnetLinkTest, TheClientClosingIsCarrierLoss) {
  caller_.Reset();
  EXPECT_FALSE(serial::CarrierPresent());
  // `rfind` with position 0 tests for a prefix. A link opened as tcp: is handed on as an open
  // descriptor, and this form stays even after the caller has gone.
  EXPECT_EQ(serial::InheritedLinkEnv().rfind("DOOR_COM1=fd:", 0), 0u);
}

}  // namespace
}  // namespace tolven::platform::port
