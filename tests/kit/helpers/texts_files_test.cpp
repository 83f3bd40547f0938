// The kit's texts, shared files and debug-build error reports.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "kit/shared_file.h"
#include "kit/text.h"
#include "platform/console/run_main.h"
#include "runtime/doorrun/reset.h"
#include "tests/runtime/input/door_run.h"

namespace tolven::kit {
namespace {

namespace dos = platform::dos;
using test_support::DoorRun;

TEST(KitTexts, Utf8SourceTextBecomesCodePage437) {
  EXPECT_EQ(FromUtf8("Caf\xC3\xA9 \xE2\x94\x80\xE2\x95\x90 \xE2\x82\xAC!"), "Caf\x82 \xC4\xCD ?!");
  EXPECT_EQ(FromUtf8("plain"), "plain");
  // A broken sequence is left out, and what follows it is kept.
  EXPECT_EQ(FromUtf8("a\xC3(b"), "a(b");
}

TEST(KitTexts, AnotherCallersTextIsShownAsTyped) {
  EXPECT_EQ(ShownAsTyped("`F12:hi\x06"
                         "A\x0B"
                         "O\x01\x16\x1B[2J"),
            "``F12:hiAO[2J");
  EXPECT_EQ(Trimmed("  two words  "), "two words");
  EXPECT_EQ(Trimmed("   "), "");
}

TEST(KitTexts, FormatPutsInTextsNumbersAndColours) {
  EXPECT_EQ(
      Format("{}Hello, {}! {} minutes, node {}.{}", Colour::Yellow, "Ann", std::uint16_t{42}, 3, Colour::LightGrey),
      "`F14:Hello, Ann! 42 minutes, node 3.`F7:");
  EXPECT_EQ(Format("{{}} {} {}", util::Text("x"), 'c'), "{} x c");
  // Too few arguments leave nothing in place of the rest; more are ignored.
  EXPECT_EQ(Format("[{}] [{}]", "one"), "[one] []");
  EXPECT_EQ(Format("[{}]", "a", "b"), "[a]");
  EXPECT_EQ(Fg(Colour::White) + Bg(Colour::Blue), "`F15:`B1:");
  EXPECT_EQ(Bg(Colour::LightBlue), "`B1:");
}

// Two nodes on one file: the other node's lock (an open file description of its own) refuses
// the open until it lets go; the retry waits that long, and no longer than its attempts.
class SharedFileTest : public ::testing::Test {
 protected:
  SharedFileTest() { door_.bbs.WriteText("WALL.TXT", "hello\r\n"); }
  // The other node holds the file exclusively.
  void OtherNodeHolds() {
    other_ = ::open(door_.bbs.Path("WALL.TXT").c_str(), O_RDWR);
    ASSERT_GE(other_, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other_, F_OFD_SETLK, &lock), 0);
  }
  void OtherNodeLetsGo() {
    ::close(other_);
    other_ = -1;
  }
  ~SharedFileTest() override {
    if (other_ >= 0) ::close(other_);
  }
  DoorRun door_{test_support::Call::Remote, nullptr, ResetRuntimeState};
  int other_ = -1;
};

TEST_F(SharedFileTest, OpenWaitsWhileAnotherNodeHoldsTheFile) {
  OtherNodeHolds();
  dos::File file;
  int attempts = 0;
  const std::string path = door_.bbs.DosPath("WALL.TXT");
  const dos::Error error = RetryWhileShared([&] {
    if (++attempts == 4) OtherNodeLetsGo();
    return file.Open(path, dos::kReadWriteExclusive, 1);
  });
  EXPECT_EQ(error, dos::Error::Ok);
  EXPECT_EQ(attempts, 4);
}

TEST_F(SharedFileTest, OpenGivesUpAfterItsAttempts) {
  OtherNodeHolds();
  const std::uint32_t before = platform::TickCount();
  dos::File file;
  EXPECT_EQ(
      OpenShared(file, door_.bbs.DosPath("WALL.TXT"), dos::kReadWriteExclusive, 1, {.attempts = 5, .pauseMs = 110}),
      dos::Error::AccessDenied);
  // Four pauses of two ticks between five attempts.
  EXPECT_EQ(platform::TickCount() - before, 8u);
  dos::TextFile text;
  EXPECT_EQ(OpenSharedText(text, door_.bbs.DosPath("WALL.TXT"), dos::kReadDenyWrite, {.attempts = 2}),
            dos::Error::AccessDenied);
  OtherNodeLetsGo();
  EXPECT_EQ(OpenSharedText(text, door_.bbs.DosPath("WALL.TXT"), dos::kReadDenyWrite), dos::Error::Ok);
  // Another error is not retried.
  int attempts = 0;
  EXPECT_EQ(RetryWhileShared([&] {
              ++attempts;
              return dos::Error::FileNotFound;
            }),
            dos::Error::FileNotFound);
  EXPECT_EQ(attempts, 1);
}

// A debug build of a door names the run-time error's source line beside its address.
TEST(KitRunErrors, DebugBuildsNameTheSourceLine) {
  ResetRuntimeState();
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    platform::ShowRunErrorSource(debug);
    platform::ProgramEnd end;
    try {
      platform::RunError(5);
    } catch (const platform::ProgramEnd& thrown) {
      end = thrown;
    }
    const int line = __LINE__ - 4;
    EXPECT_EQ(platform::RunErrorSourceText(end),
              debug ? " (helpers/texts_files_test.cpp:" + std::to_string(line) + ")" : std::string());
    EXPECT_EQ(platform::RunErrorSourceText(platform::ProgramEnd{0, std::nullopt}), "");
  }
  ResetRuntimeState();
}

}  // namespace
}  // namespace tolven::kit
