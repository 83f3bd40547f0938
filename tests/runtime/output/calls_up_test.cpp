// What the output floor asks of the floors above, as the fake services see it: the inline
// codes that show a file, run a command line, wait for Enter or pause, and the status line
// drawn again under a restored screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "runtime/output/device.h"
#include "runtime/output/windows.h"
#include "runtime/state/config_state.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/floor_services.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using test_support::Fakes;
using test_support::OutputDoor;
using test_support::RowTrimmed;

TEST(CallsUpTest, InlineCodesCallTheServicesAndShowWhatSurroundsThem) {
  OutputDoor door;
  state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, true);
  door.port.Script("ab\r");
  Write(
      "one\x0B!MENU.ANS|two\x18prog /x|three\x01"
      "four\x17"
      "five");
  EXPECT_EQ(door.Sent(), "onetwothreefourfive");
  EXPECT_EQ(RowTrimmed(1), "onetwothreefourfive");
  EXPECT_EQ(Fakes().fileDisplay.shown, std::vector<std::string>{"MENU.ANS"});
  ASSERT_EQ(Fakes().programs.runs.size(), 1u);
  EXPECT_EQ(Fakes().programs.runs[0].commandLine, "prog /x");
  EXPECT_EQ(Fakes().programs.runs[0].kind, state::ProgramKind::Program);
  // Ctrl-A read the caller's keys up to Enter; Ctrl-W paused a second.
  EXPECT_TRUE(Fakes().keys.caller.empty());
  EXPECT_TRUE(door.port.input.empty());
  EXPECT_EQ(Fakes().keys.delays, std::vector<std::uint16_t>{1000});
}

TEST(CallsUpTest, OnlyAWholeRestoredScreenDrawsTheStatusLineAgain) {
  OutputDoor door;
  OutputDoor::ShowStatusLine();
  RestoreScreenRect(SaveScreenRect(1, 1, 40, 10));
  EXPECT_TRUE(Fakes().statusLine.pages.empty());
  RestoreScreenRect(SaveScreenRect(1, 1, 80, 25));
  EXPECT_EQ(Fakes().statusLine.pages, std::vector<std::uint8_t>{1});
}

}  // namespace
}  // namespace tolven::output
