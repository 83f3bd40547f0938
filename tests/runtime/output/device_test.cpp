#include "runtime/output/device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/console/console.h"
#include "runtime/input/keys.h"
#include "runtime/state/services.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using namespace std::string_literals;
using test_support::OutputDoor;
using test_support::RowText;
using test_support::RowTrimmed;
using Kind = test_support::Emulation;

// The column in which the first visible character of a centred line lands.
TEST(CentringTest, PlacesTheLineByItsVisibleWidth) {
  const struct {
    std::string in;
    int column;
  } cases[] = {
      {"`C:", 41},
      {"`c:" + std::string(79, 'w'), 2},
      {"`C:" + std::string(80, 'w'), 1},
      {"`C:" + std::string(81, 'w'), 1},
      {"`C:`F14:Hi`X+0:", 40},  // codes take no room
      {"`C:\x06"
       "A!",
       36},                           // a value counts with its width: "John Smith!"
      {"`C:Hello\r\nmore text", 39},  // measured up to the line end
  };
  for (const auto& c : cases) {
    OutputDoor door;
    state::Drop.exitInfo.User().set(state::UserRecord::name, "John Smith");
    platform::GotoXY(5, 3);
    Write(c.in);
    const std::string row = RowText(3);
    const std::size_t first = row.find_first_not_of(' ');
    if (first == std::string::npos) {
      EXPECT_EQ(platform::WhereX(), c.column) << c.in;
    } else {
      EXPECT_EQ(static_cast<int>(first) + 1, c.column) << c.in;
    }
  }
}

TEST(CentringTest, AWriteLineOfHelloGoesToColumn39) {
  OutputDoor door;
  WriteLn("`C:Hello");
  EXPECT_EQ(door.Sent(), "\x1b[38CHello\r\n");
  EXPECT_EQ(RowText(1).substr(38, 5), "Hello");
}

TEST(CentringTest, IsRecognisedAtTheStartOfEach128CharacterPiece) {
  OutputDoor door;
  Write(std::string(126, '.') + "\r\n`C:ab");  // the second piece opens with the code
  EXPECT_EQ(RowTrimmed(3), std::string(39, ' ') + "ab");
}

class StopKeyTest : public ::testing::Test {
 protected:
  OutputDoor door_{Kind::Ansi};
};

TEST_F(StopKeyTest, AStopKeyStopsThisAndEveryLaterWriteUntilWaitForStopKey) {
  SetStopKeys("sS");
  platform::PushKeys("s");
  Write("Hello");
  Write("World");
  EXPECT_EQ(door_.Sent(), "H");  // the character being processed is still shown
  EXPECT_EQ(RowTrimmed(1), "H");
  EXPECT_TRUE(StopRequested());

  EXPECT_EQ(WaitForStopKey(), 's');
  EXPECT_EQ(door_.port.Count(test_support::FakePort::Call::PurgeOutput), 1);
  EXPECT_TRUE(Device.StopKeys.empty());
  Write("!");
  EXPECT_EQ(door_.Sent(), "!");
}

TEST_F(StopKeyTest, TheCallersStopKeyWorksToo) {
  SetStopKeys("sS");
  door_.port.Script("S");
  Write("Hello");
  EXPECT_EQ(door_.Sent(), "H");
  EXPECT_EQ(WaitForStopKey(), 'S');
}

TEST_F(StopKeyTest, ArmingWaitsForTheCallersOutputUnlessLocal) {
  door_.port.statusCallsUntilOutputEmpty = 3;
  SetStopKeys("sS");
  EXPECT_EQ(door_.port.statusCallsUntilOutputEmpty, 0);
  state::Door.LocalMode = true;
  door_.port.statusCallsUntilOutputEmpty = 3;
  SetStopKeys("q");
  EXPECT_EQ(door_.port.statusCallsUntilOutputEmpty, 3);
}

TEST(ReadDeviceLineTest, EditsAndEchoesTheLine) {
  OutputDoor door;
  platform::PushKeys(
      "a`b\x08\x08\x01"
      "c\0\x48\r"s);
  EXPECT_EQ(ReadDeviceLine(), "ac");
  EXPECT_EQ(door.Sent(), "a`b\b \b\b \bc\r\n");
  EXPECT_EQ(RowTrimmed(1), "ac");

  platform::PushKeys("\x08`\r");  // backspace on an empty line echoes nothing
  EXPECT_EQ(ReadDeviceLine(), "`");
  EXPECT_EQ(door.Sent(), "`\r\n");
  EXPECT_EQ(RowTrimmed(2), "`");
}

TEST(ReadDeviceLineTest, HoldsAt126Characters) {
  OutputDoor door;
  platform::PushKeys(std::string(130, 'k') + "\r");
  EXPECT_EQ(ReadDeviceLine(), std::string(126, 'k'));
}

TEST(WriteTest, ANestedWriteIsDoneBeforeTheOuterTextGoesOn) {
  OutputDoor door(Kind::Avatar);
  Write(
      "A\x16\x19\x01"
      "B\x03"
      "C");  // the pattern repeat writes BBB itself
  EXPECT_EQ(door.Sent(), "ABBBC");
  EXPECT_EQ(RowTrimmed(1), "ABBBC");
}

TEST(WriteTest, WriteLineAddsCarriageReturnAndLineFeed) {
  OutputDoor door;
  WriteLn("one");
  WriteLn();
  Write("two");
  EXPECT_EQ(door.Sent(), "one\r\n\r\ntwo");
  EXPECT_EQ(test_support::ScreenPicture(3), "one\n\ntwo\n");
}

TEST(WriteTest, BeforeTheDeviceIsInstalledTextGoesToTheLocalConsoleOnly) {
  OutputDoor door;
  RestoreStandardStreams();
  testing::internal::CaptureStderr();
  WriteLn("`F14:No BBS system detected");
  const std::string echoed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(door.Sent(), "");
  EXPECT_EQ(RowTrimmed(1), "`F14:No BBS system detected");
  EXPECT_EQ(platform::Screen.TextAttr, 0x07);
  EXPECT_EQ(echoed, "`F14:No BBS system detected\n");

  InstallOutputDevice();
  Write("x");
  EXPECT_EQ(door.Sent(), "x");
}

// Counts the device's polls of input; the keys it answers come from the console's queue.
class CountingKeyInput final : public state::KeyInput {
 public:
  bool PollInput() override {
    ++polls;
    return platform::KeyPressed();
  }
  std::uint8_t ReadKey() override { return platform::ReadKey(); }
  void PutKeyBack(std::uint8_t) override {}
  void FlushInput() override {}
  std::uint8_t WaitForKeyIn(std::string_view) override { return 0; }
  void Delay(std::uint16_t) override {}
  int polls = 0;
};

// Plain text polls once per 4 KiB or 2 ms, whichever comes first; a piece that a stage acts on,
// an explicit flush and output with stop keys armed poll at once.
TEST(PollTest, PlainTextPollsOncePer4KiBOr2Milliseconds) {
  OutputDoor door;
  CountingKeyInput keys;
  state::Services.keyInput = &keys;
  const std::string text(64 * 1024, 'x');

  const auto start = std::chrono::steady_clock::now();
  Write(text);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  const auto byTime = static_cast<int>(elapsed / kPollEvery);
  EXPECT_GE(keys.polls, 64 / 4 - 1);
  EXPECT_LE(keys.polls, 64 / 4 + byTime + 1);
  EXPECT_EQ(door.Sent(), text);

  const struct {
    const char* what;
    std::function<void()> write;
  } atOnce[] = {
      {"an inline code", [] { Write("a`F14:b"); }},
      {"a flush", [] { Flush(); }},
      {"stop keys armed",
       [] {
         SetStopKeys("sS");
         Write("abc");
       }},
  };
  for (const auto& c : atOnce) {
    SCOPED_TRACE(c.what);
    Write("x");  // a poll may come due here; the next write polls in any case
    const int before = keys.polls;
    c.write();
    EXPECT_GE(keys.polls, before + 1);
    SetStopKeys("");
  }
  state::Services.keyInput = nullptr;
}

}  // namespace
}  // namespace tolven::output
