// Writing straight into screen memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::platform {
namespace {

class ScreenWrite : public ::testing::Test {
 protected:
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override { util::ResetModuleStates(); }

  // WriteScreenAt counts rows and columns from 0 and CellAt from 1, hence y + 1 here. Trailing
  // blanks are kept, so a row is always the full screen width.
  static std::string Row(int y) {
    std::string row;
    for (int x = 1; x <= platform::kScreenColumns; ++x) row.push_back(util::Char(platform::CellAt(x, y + 1).ch));
    return row;
  }
};

TEST_F(ScreenWrite, WritesCellsInTheCurrentAttributeWithoutMovingTheCursor) {
  platform::SetTextAttr(0x1E);
  platform::MarkScreenShown();
  WriteScreenAt(3, 23, "Node 1");
  EXPECT_EQ(Row(23).substr(0, 10), "   Node 1 ");
  // Column 3 of row 23 is CellAt(4, 24). The six characters fill columns 4 to 9, so column 10
  // still holds a default cell.
  EXPECT_EQ(platform::CellAt(4, 24), (platform::Cell{'N', 0x1E}));
  EXPECT_EQ(platform::CellAt(9, 24), (platform::Cell{'1', 0x1E}));
  EXPECT_EQ(platform::CellAt(10, 24), platform::Cell{});
  EXPECT_EQ(platform::Screen.cursorColumn, 1);
  EXPECT_EQ(platform::Screen.cursorRow, 1);
  EXPECT_TRUE(platform::Screen.dirty);
}

TEST_F(ScreenWrite, CutsAtTheRightEdgeSoNothingWraps) {
  // Only columns 75 to 79 are left, so five of the ten characters fit. Row 23 is checked too,
  // since a wrap on the last row could scroll the text up into it.
  WriteScreenAt(75, 24, "0123456789");
  EXPECT_EQ(Row(24).substr(75), "01234");
  EXPECT_EQ(Row(23), std::string(80, ' '));

  WriteScreenAt(0, 0, std::string(100, '#'));
  EXPECT_EQ(Row(0), std::string(80, '#'));
  EXPECT_EQ(Row(1), std::string(80, ' '));
}

TEST_F(ScreenWrite, ARowBelowTheScreenIsRunTimeError255) {
  try {
    // Rows run from 0 to 24, so 25 is the first one outside.
    WriteScreenAt(0, 25, "x");
    FAIL() << "no run-time error";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 255);
    EXPECT_TRUE(end.errorAddress.has_value());
  }
}

}  // namespace
}  // namespace tolven::platform
