// The ",auto" link with live terminals of the four kinds (BBS terminal or xterm-class, code
// page 437 or UTF-8), built on pyte, that answer the door's cursor-position requests from
// their own cursor: at once, split, late or never. Each shows every screen of the sample board
// cell for cell with colours as the sysop's screen shows it (rows 1 to 23; rows 24 and 25 hold
// the status line), with nothing of the probe left on it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/answering_terminal.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"
#include "tests/support/terminal_oracle.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::AnsweringTerminal;
using test_support::AnsweringTerminalOptions;
using test_support::DoorProcess;

const std::string kPageEnd = " of \x1b[1;36m3 \r\n";
const std::string kStatisticsEnd = "] to Continue.";

class AutoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
    char pattern[] = "/tmp/tolven-auto-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    board_ = pattern;
    test_support::InstallSampleBoard(board_);
  }
  void TearDown() override {
    if (!board_.empty()) std::filesystem::remove_all(board_);
  }

  std::unique_ptr<DoorProcess> StartDoor(const std::string& probeWait) {
    test_support::DoorProcessOptions options{.program = board_ + "/tolven",
                                             .args = {},
                                             .workingDir = board_,
                                             .env = {{"RA", board_}, {"DOOR_PROBE_WAIT", probeWait}}};
    options.callerSuffixes = ",auto";
    return std::make_unique<DoorProcess>(options);
  }

  // Once the terminal has had `text` `count` times, its picture is the local screen's.
  static void Step(DoorProcess& door, AnsweringTerminal& terminal, const std::string& text, int count,
                   const std::string& step) {
    ASSERT_TRUE(terminal.WaitFor(text, count)) << step;
    const std::string screen = door.RequestScreenDump();
    ASSERT_FALSE(screen.empty()) << step;
    ExpectSamePicture(terminal, screen, door.DumpAttributes(), step);
  }
  static void ExpectSamePicture(AnsweringTerminal& terminal, const std::string& screen, const std::string& attributes,
                                const std::string& step) {
    const test_support::TerminalPicture caller = terminal.Picture();
    EXPECT_EQ(test_support::PictureDifference(caller, screen, attributes, 23), "")
        << step << "\ncaller:\n"
        << caller.text << caller.attributes << "\nlocal:\n"
        << screen << attributes;
  }

  // Pages 1 to 3, back to 2, the statistics, back, and the goodbye.
  static void WalkThroughTheList(DoorProcess& door, AnsweringTerminal& terminal) {
    Step(door, terminal, kPageEnd, 1, "page 1");
    terminal.Type(">");
    Step(door, terminal, kPageEnd, 2, "page 2");
    terminal.Type(">");
    Step(door, terminal, kPageEnd, 3, "page 3");
    terminal.Type("<");
    Step(door, terminal, kPageEnd, 4, "page 2 again");
    terminal.Type("S");
    Step(door, terminal, kStatisticsEnd, 1, "statistics");
    terminal.Type("\r");
    Step(door, terminal, kPageEnd, 5, "back from the statistics");
    terminal.Type("Q");
    const test_support::DoorResult result = door.Wait();
    EXPECT_EQ(result.exitCode, 0);
    // The terminal takes in the last bytes until the link closes.
    terminal.WaitFor("\xFF\xFE never sent", 1, 5s);
    ExpectSamePicture(terminal, result.screen, result.screenAttributes, "goodbye");
  }

  std::string board_;
};

struct KindCase {
  const char* kind;
  const char* answer;
};

class AutoTerminalKinds : public AutoTerminal, public ::testing::WithParamInterface<KindCase> {};

TEST_P(AutoTerminalKinds, EveryScreenLooksAsOnTheSysopsScreen) {
  auto door = StartDoor("3000");
  AnsweringTerminal terminal(door->TakeCallerEnd(), {.kind = GetParam().kind, .answer = GetParam().answer});
  WalkThroughTheList(*door, terminal);
}

INSTANTIATE_TEST_SUITE_P(Terminals, AutoTerminalKinds,
                         ::testing::Values(KindCase{"bbs-cp437", "now"}, KindCase{"bbs-utf8", "now"},
                                           KindCase{"xterm-cp437", "now"}, KindCase{"xterm-utf8", "now"},
                                           KindCase{"bbs-cp437", "split"}, KindCase{"bbs-utf8", "split"},
                                           KindCase{"xterm-cp437", "split"}, KindCase{"xterm-utf8", "split"}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.kind) + "_" + info.param.answer;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A terminal that never answers is a BBS terminal with code page 437 in the caller's own
// emulation (ANSI in the sample's user record); page 1 comes once the wait is over.
TEST_F(AutoTerminal, ATerminalThatNeverAnswersGetsTheDropFilesEmulationAfterTheWait) {
  const auto started = std::chrono::steady_clock::now();
  auto door = StartDoor("1000");
  AnsweringTerminal terminal(door->TakeCallerEnd(), {.kind = "bbs-cp437", .answer = "never"});
  ASSERT_TRUE(terminal.WaitFor(kPageEnd, 1));
  const auto firstPage = std::chrono::steady_clock::now() - started;
  EXPECT_GE(firstPage, 1000ms);
  EXPECT_LT(firstPage, 10s);
  EXPECT_TRUE(terminal.WaitFor("\x1b[0;36m\x1b[2J\x1b[H", 1, 1s)) << "the clear of an ANSI caller";
  WalkThroughTheList(*door, terminal);
}

// Answers that come after the wait are never keys: the list stays on page 1 until the caller
// pages it.
TEST_F(AutoTerminal, LateAnswersNeverPageTheList) {
  auto door = StartDoor("300");
  AnsweringTerminal terminal(door->TakeCallerEnd(), {.kind = "bbs-cp437", .answer = "late", .lateMilliseconds = 1200});
  ASSERT_TRUE(terminal.WaitFor(kPageEnd, 1));
  // Long enough for the late answers to have come and been read.
  EXPECT_FALSE(terminal.WaitFor(kPageEnd, 2, 2500ms)) << "an answer paged the list";
  WalkThroughTheList(*door, terminal);
}

// Keys typed while the probe runs page the list as they would after it.
TEST_F(AutoTerminal, KeysTypedDuringTheProbeAreKeptInOrder) {
  auto door = StartDoor("3000");
  AnsweringTerminal terminal(door->TakeCallerEnd(), {.kind = "xterm-utf8", .answer = "split", .typeDuringProbe = ">>"});
  Step(*door, terminal, kPageEnd, 3, "page 3 after two keys typed during the probe");
  terminal.Type("Q");
  EXPECT_EQ(door->Wait().exitCode, 0);
}

// On an xterm-class terminal whose own colours are black on white, every cell has the
// background the sysop's screen shows; after the door, the terminal's attributes are reset.
TEST_F(AutoTerminal, ALightTerminalShowsTheDarkPictureAndIsResetAfterwards) {
  auto door = StartDoor("3000");
  AnsweringTerminal terminal(door->TakeCallerEnd(), {.kind = "xterm-utf8", .light = true});
  WalkThroughTheList(*door, terminal);
  EXPECT_EQ(terminal.CursorAttributes(), "default default False");
}

}  // namespace
}  // namespace tolven
