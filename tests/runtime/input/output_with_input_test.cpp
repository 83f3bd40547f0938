// The output device together with the input floor: a key pressed during output, a stop key put
// back, the key waits and pauses of inline codes and node messages, read through the door's own
// key buffers and watch; and the status line drawn again under a restored screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/windows.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "tests/runtime/input/door_run.h"
#include "tests/runtime/output/output_door.h"
#include "tests/runtime/output/output_fixtures.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using namespace std::string_literals;
using test_support::OutputDoor;
using test_support::RowTrimmed;
using Kind = test_support::Emulation;

class StopKeyTest : public ::testing::Test {
 protected:
  OutputDoor door_{Kind::Ansi, {}, test_support::ResetInputFloor};
};

TEST_F(StopKeyTest, AnotherKeyPressedDuringOutputIsLost) {
  SetStopKeys("sS");
  platform::PushKeys("x");
  Write("Hello");
  EXPECT_EQ(door_.Sent(), "Hello");
  EXPECT_FALSE(input::PollInput());
}

TEST_F(StopKeyTest, StopRequestedWithoutStopKeysOnlyTellsWhetherAKeyWaits) {
  EXPECT_FALSE(StopRequested());
  platform::PushKeys("q");
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(input::Keys.LocalKeyBuffer, "q");
}

TEST_F(StopKeyTest, StopRequestedPutsAStopKeyBackAndDropsOthers) {
  SetStopKeys("sS");
  platform::PushKeys("x");
  EXPECT_FALSE(StopRequested());
  EXPECT_TRUE(input::Keys.LocalKeyBuffer.empty());
  platform::PushKeys("S");
  EXPECT_TRUE(StopRequested());
  EXPECT_EQ(input::DoorReadKey(), 'S');
  platform::PushKeys("\0\x48"s);  // an extended key is read whole and dropped
  EXPECT_FALSE(StopRequested());
  EXPECT_FALSE(input::PollInput());
}

// Node messages: written by other callers, shown after a clear screen and deleted.
class NodeMessageTest : public test_support::NodeMessageFixture {
 protected:
  NodeMessageTest() : NodeMessageFixture(test_support::ResetInputFloor) {}
};

TEST_F(NodeMessageTest, EachCharacterIsWrittenOnItsOwnAndCtrlAWaitsForEnter) {
  WriteMessage("`C:Hi\x01there\r\n");
  door_.port.Script("x\r");
  ClearScreen();
  // No write operation opens with the centring code, so nothing is centred.
  EXPECT_NE(door_.Sent().find("\x1b[H"
                              "Hithere\r\n:"),
            std::string::npos);
  EXPECT_TRUE(door_.port.input.empty());
  EXPECT_TRUE(input::Keys.RemoteKeyBuffer.empty());
}

class ControlCodeTest : public ::testing::Test {
 protected:
  std::string Shown(std::string_view in) {
    Write(in);
    return door_.Sent();
  }

  OutputDoor door_{Kind::Ansi, {}, test_support::ResetInputFloor};
};

TEST_F(ControlCodeTest, ControlCharactersThatAct) {
  platform::GotoXY(3, 1);
  EXPECT_EQ(Shown("\x07"), "\x07");  // the caller's bell only
  EXPECT_EQ(platform::WhereX(), 3);
  EXPECT_EQ(RowTrimmed(1), "");

  const std::uint32_t before = platform::TickCount();
  EXPECT_EQ(Shown("\x17"), "");
  EXPECT_EQ(platform::TickCount() - before, 18u);  // a second

  door_.port.Script("ab\r");
  EXPECT_EQ(Shown("\x01"
                  "done"),
            "done");
  EXPECT_TRUE(input::Keys.RemoteKeyBuffer.empty());
  EXPECT_TRUE(door_.port.input.empty());

  // Hang-up: DTR goes down, and the poll after the write notices the lost carrier.
  EXPECT_TRUE(door_.port.dtr);
  EXPECT_THROW(Write("\x0BX"), platform::ProgramEnd);
  EXPECT_FALSE(door_.port.dtr);
}

class ScreenSaveTest : public test_support::ScreenSaveFixture {
 protected:
  ScreenSaveTest() : ScreenSaveFixture(test_support::ResetInputFloor) {}
};

TEST_F(ScreenSaveTest, TheWholeScreenComesBackWithItsStatusLine) {
  auto saved = SaveScreenRect(1, 1, 80, 25);
  Scribble();
  RestoreScreenRect(std::move(saved));
  EXPECT_EQ(test_support::ScreenPicture(3), "first row\nsecond row\nthird row\n");
  EXPECT_NE(RowTrimmed(24), "");  // page 1 drawn again
  EXPECT_EQ(platform::Screen.windowBottom, 23);
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
  EXPECT_EQ(Emulation.SentAttr, 0x1E);
  EXPECT_EQ(door_.Sent(), "");
}

}  // namespace
}  // namespace tolven::output
