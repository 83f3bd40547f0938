// The ",auto" link: the probe's answers picked out of the caller's bytes, what they tell about
// the terminal, and the link that acts on it.
#include "platform/ports/port_auto.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ports/port_link.h"
#include "platform/ports/terminal_probe.h"
#include "runtime/serial/port.h"
#include "tests/support/caller_link.h"
#include "tests/support/shell_tools.h"
#include "util/module_state.h"

namespace tolven::platform::port {
namespace {

// What one run of the scanner gave: the bytes let through, the answers taken out, and whether it
// still kept the start of a possible answer.
struct Scanned {
  std::string keys;
  std::vector<CursorReport> answers;
  bool holding = false;
};

// Nothing is released at the end, so bytes still held are missing from the keys and show only in
// the holding flag.
Scanned Scan(int awaited, std::string_view bytes) {
  AnswerScanner scanner;
  scanner.Await(awaited);
  Scanned out;
  for (const char c : bytes) {
    scanner.Feed(static_cast<std::uint8_t>(c), [&](std::uint8_t key) { out.keys.push_back(static_cast<char>(key)); });
  }
  out.answers = scanner.Answers();
  out.holding = scanner.Holding();
  return out;
}

// An answer is ESC [ row ; column R with both numbers present, and {5, 7} stands for row 5, column
// 7. Bytes are held while they could still become one; as soon as they cannot, they pass on
// unchanged and in order. With one answer awaited, the second of two passes as keys. The run of
// twenty digits shows that holding has a limit.
TEST(AnswerScannerTest, TakesTheAwaitedAnswersOutAndPassesEveryOtherByteInOrder) {
  const struct {
    const char* name;
    int awaited;
    std::string in, keys;
    std::vector<CursorReport> answers;
    bool holding;
  } cases[] = {
      {"answers between keys", 3, "a\x1b[1;1Rb\x1b[1;2R\x1b[2;1Rc", "abc", {{1, 1}, {1, 2}, {2, 1}}, false},
      {"ConnectBot's home 0;0", 1, "\x1b[0;0R", "", {{0, 0}}, false},
      {"an answer not awaited is a key", 1, "\x1b[1;1R\x1b[1;2R", "\x1b[1;2R", {{1, 1}}, false},
      {"nothing awaited: everything passes", 0, "\x1b[1;1R", "\x1b[1;1R", {}, false},
      {"an arrow key during the wait", 1, "\x1b[A\x1b[5;7R", "\x1b[A", {{5, 7}}, false},
      {"Alt+x during the wait", 1, "\x1bx\x1b[5;7R", "\x1bx", {{5, 7}}, false},
      {"ESC ESC [ starts again", 1, "\x1b\x1b[3;4R", "\x1b", {{3, 4}}, false},
      {"a sequence with a letter of its own", 1, "\x1b[12;3Hq", "\x1b[12;3Hq", {}, false},
      {"an answer without a column", 1, "\x1b[12R", "\x1b[12R", {}, false},
      {"an answer without digits", 1, "\x1b[;R", "\x1b[;R", {}, false},
      {"an answer without a row", 1, "\x1b[;5R", "\x1b[;5R", {}, false},
      {"an answer without a column number", 1, "\x1b[5;R", "\x1b[5;R", {}, false},
      {"three parameters", 1, "\x1b[1;2;3R", "\x1b[1;2;3R", {}, false},
      {"an endless number is let go", 1, "\x1b[" + std::string(20, '1'), "\x1b[" + std::string(20, '1'), {}, false},
      {"the start of an answer is held", 1, "k\x1b[24;", "k", {}, true},
      {"a lone ESC is held", 1, "\x1b", "", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Scanned got = Scan(c.awaited, c.in);
    EXPECT_EQ(got.keys, c.keys);
    EXPECT_EQ(got.answers, c.answers);
    EXPECT_EQ(got.holding, c.holding);
  }
}

TEST(AnswerScannerTest, HeldBytesGoOnAsKeysWhenReleased) {
  AnswerScanner scanner;
  scanner.Await(1);
  std::string keys;
  const auto key = [&](std::uint8_t k) { keys.push_back(static_cast<char>(k)); };
  for (const char c : std::string_view("\x1b[7")) scanner.Feed(static_cast<std::uint8_t>(c), key);
  EXPECT_EQ(keys, "");
  scanner.Release(key);
  EXPECT_EQ(keys, "\x1b[7");
  EXPECT_FALSE(scanner.Holding());
  // Released bytes do not count as an answer, so the scanner goes on waiting for the one it was
  // told to expect.
  EXPECT_EQ(scanner.Awaited(), 1);
}

// The column step from the first report to the second tells the character set: 1 means UTF-8, 2
// code page 437. The third report tells the kind: row 2 is a BBS terminal, the last column of the
// same row is xterm-class. Steps are compared, so a terminal counting from 0 fits as well. The
// name counts only when something was answered but the reports do not settle it, and its case does
// not matter.
TEST(ProbeAnswersTest, TellTheFourKindsOfTerminalAndSilence) {
  const struct {
    const char* name;
    std::vector<CursorReport> answers;
    const char* terminalType;
    // In order: the terminal answered, it takes UTF-8, it is xterm-class.
    TerminalFound found;
  } cases[] = {
      {"no answer", {}, "", {}},
      {"no answer, whatever the name", {}, "xterm", {}},
      {"BBS terminal, code page 437", {{1, 1}, {1, 3}, {2, 1}}, "", {true, false, false}},
      {"BBS terminal, UTF-8", {{1, 1}, {1, 2}, {2, 1}}, "", {true, true, false}},
      {"xterm-class, code page 437", {{1, 1}, {1, 3}, {1, 80}}, "", {true, false, true}},
      {"xterm-class, UTF-8", {{1, 1}, {1, 2}, {1, 80}}, "", {true, true, true}},
      {"ConnectBot counts from 0", {{0, 0}, {0, 1}, {0, 79}}, "", {true, true, true}},
      {"the answers win over the name", {{1, 1}, {1, 3}, {2, 1}}, "xterm-256color", {true, false, false}},
      {"only the first answer: the name decides", {{1, 1}}, "XTERM-256color", {true, true, true}},
      {"only the first answer, a BBS name", {{1, 1}}, "ansi-bbs", {true, false, false}},
      {"odd columns: the name decides", {{1, 1}, {1, 1}, {3, 7}}, "screen", {true, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadProbeAnswers(c.answers, c.terminalType), c.found) << c.name;
  }
}

// The whole link on a socket pair. What the terminal answers is in the socket before the link
// is opened, as a terminal that answers at once would have it there when the probe is read.
class AutoLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The open port lives in module state, so a port left by an earlier test must go before a new
    // one is opened.
    util::ResetModuleStates();
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // One end goes to the door by its number, in DOOR_COM1; the test plays the caller on the
    // other.
    doorFd_ = pair[0];
    caller_.Reset(pair[1]);
  }
  void TearDown() override {
    // The environment outlasts a test within the process, so the variables are removed too, or the
    // next test would start with them.
    util::ResetModuleStates();
    ::unsetenv("DOOR_COM1");
    ::unsetenv("DOOR_PROBE_WAIT");
  }
  // A failed ASSERT here or in Open leaves only the helper; the calling test goes on with the
  // failure recorded.
  void Type(std::string_view bytes) const {
    ASSERT_EQ(::write(caller_.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The variables must be set before the port is opened, as they choose the link and how long the
  // probe waits, in milliseconds. The long default gives a slow machine time and lets a test
  // notice when the whole wait was used up.
  void Open(std::string_view suffixes, const char* wait = "2000") {
    ::setenv("DOOR_PROBE_WAIT", wait, 1);
    ::setenv("DOOR_COM1", ("fd:" + std::to_string(doorFd_) + std::string(suffixes)).c_str(), 1);
    serial::SetPortNumber(0);
    ASSERT_TRUE(serial::OpenPort());
  }
  std::string Received() {
    // Output may still be queued, so it is pushed into the socket before the caller's end is read.
    serial::DrainOutput();
    return test_support::ReadAvailable(caller_.Get());
  }
  std::string Link() const { return "DOOR_COM1=fd:" + std::to_string(doorFd_); }

  int doorFd_ = -1;
  Descriptor caller_;
};

TEST_F(AutoLinkTest, EachKindOfTerminalGetsTheLinkItNeedsAndTypeAheadStaysInOrder) {
  const struct {
    const char* name;
    std::string answers;
    bool utf8, xterm;
    std::string suffixes;
  } cases[] = {
      {"BBS terminal, code page 437", "\x1b[1;1R\x1b[1;3R\x1b[2;1R", false, false, ""},
      {"BBS terminal, UTF-8", "\x1b[1;1R\x1b[1;2R\x1b[2;1R", true, false, ",utf8"},
      {"xterm-class, code page 437", "\x1b[1;1R\x1b[1;3R\x1b[1;80R", false, true, ",xterm"},
      {"xterm-class, UTF-8", "\x1b[1;1R\x1b[1;2R\x1b[1;80R", true, true, ",utf8,xterm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp has already run once for the test. Each case needs a closed port and a fresh socket
    // pair, without bytes of the case before.
    util::ResetModuleStates();
    SetUp();
    // Keys typed before the probe, between its answers and after them.
    Type("ab" + c.answers.substr(0, 6) + "c" + c.answers.substr(6) + "\x1b[Bd");
    const auto started = std::chrono::steady_clock::now();
    Open(",auto");
    // The wait is set to 2000 ms, so finishing within 1500 shows that the link stopped waiting
    // once the answers were in.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500)) << "it waited for nothing";
    EXPECT_EQ(serial::CallerOnXterm(), c.xterm);
    EXPECT_TRUE(serial::CallerTerminalAnswered());
    // The suffixes found take the place of ",auto" in the value passed on.
    EXPECT_EQ(serial::InheritedLinkEnv(), Link() + c.suffixes);
    // Seven bytes: a, b, c, the three of the arrow key and d, with the answers gone from between
    // them.
    EXPECT_EQ(test_support::ReadKeys(7), "abc\x1b[Bd");
    // Taking the probe out first leaves only the translated character for the check below.
    const std::string sent = Received();
    EXPECT_TRUE(sent.starts_with(kTerminalProbe)) << sent;
    serial::SendString("\xC4");
    // Byte C4 is the horizontal line of code page 437, U+2500 in Unicode. UTF-8 changes the
    // character, and the xterm link puts the colour in front of it.
    EXPECT_EQ(Received(),
              c.xterm ? (c.utf8 ? "\x1b[0;37;40m\u2500" : "\x1b[0;37;40m\xC4") : (c.utf8 ? "\u2500" : "\xC4"));
  }
}

TEST_F(AutoLinkTest, ATerminalThatDoesNotAnswerIsTakenAsTheDropFileHasIt) {
  Type("xy");
  const auto started = std::chrono::steady_clock::now();
  Open(",auto", "200");
  const auto waited = std::chrono::steady_clock::now() - started;
  // Without an answer the full wait has to pass. The keys read meanwhile are kept and delivered
  // below.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_FALSE(serial::CallerOnXterm());
  EXPECT_FALSE(serial::CallerTerminalAnswered());
  EXPECT_EQ(serial::InheritedLinkEnv(), Link());
  EXPECT_EQ(test_support::ReadKeys(2), "xy");
  EXPECT_EQ(Received(), kTerminalProbe);
  // With no terminal recognised, the bytes go out unchanged: no colour in front, no UTF-8.
  serial::SendString("\xC4\x1b[0m");
  EXPECT_EQ(Received(), "\xC4\x1b[0m");
}

TEST_F(AutoLinkTest, LateAndSplitAnswersNeverBecomeKeys) {
  // The probe times out with nothing answered, yet its three answers are still expected and are
  // filtered out below.
  Open(",auto", "100");
  EXPECT_FALSE(serial::CallerTerminalAnswered());
  Type("a\x1b[1;");
  EXPECT_EQ(test_support::ReadKeys(1), "a");
  // This completes the first answer. The ESC after b begins the second, whose rest comes with the
  // next write.
  Type("1Rb\x1b");
  EXPECT_EQ(test_support::ReadKeys(1), "b");
  Type("[1;3R\x1b[2");
  Type(";1Rc");
  EXPECT_EQ(test_support::ReadKeys(1), "c");
  // Every answer is in: what looks like one is a key again.
  Type("\x1b[1;1R");
  EXPECT_EQ(test_support::ReadKeys(6), "\x1b[1;1R");
}

// The scanner by itself would hold a lone ESC as the possible start of an answer. The link has to
// release it when nothing follows, or the caller's Escape key would be lost.
TEST_F(AutoLinkTest, ALoneEscapeWhileAnswersAreAwaitedStillArrives) {
  Open(",auto", "50");
  Type("\x1b");
  EXPECT_EQ(test_support::ReadKeys(1), "\x1b");
}

TEST_F(AutoLinkTest, FixedSuffixesStayWhateverTheTerminalAnswers) {
  // These answers describe a code page 437 terminal, yet the given ",utf8" stays in the link.
  Type("\x1b[1;1R\x1b[1;3R\x1b[2;1R");
  Open(",auto,utf8");
  EXPECT_FALSE(serial::CallerOnXterm());
  EXPECT_EQ(serial::InheritedLinkEnv(), Link() + ",utf8");
}

TEST_F(AutoLinkTest, ABadWaitIsAClearSetupError) {
  ::setenv("DOOR_PROBE_WAIT", "soon", 1);
  ::setenv("DOOR_COM1", ("fd:" + std::to_string(doorFd_) + ",auto").c_str(), 1);
  serial::SetPortNumber(0);
  // Opened directly, because the Open helper expects success.
  EXPECT_FALSE(serial::OpenPort());
  EXPECT_NE(serial::OpenPortFailure().find("DOOR_PROBE_WAIT=soon is not a number of milliseconds"), std::string::npos)
      << serial::OpenPortFailure();
}

}  // namespace
}  // namespace tolven::platform::port
