#include "runtime/output/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "runtime/output/emulation.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using test_support::OutputDoor;
using test_support::RowText;
using test_support::RowTrimmed;

class ScreenSaveTest : public ::testing::Test {
 protected:
  ScreenSaveTest() {
    // Status page 1 is the page in use, though its lines are not drawn yet.
    OutputDoor::ShowStatusLine();
    test_support::PaintScreen("first row\nsecond row\nthird row\n");
    platform::GotoXY(7, 2);
    Emulation.SentAttr = 0x1E;
    platform::SetTextAttr(0x4F);
  }
  // What a DOS shell does to the screen meanwhile.
  static void Scribble() {
    platform::Window(1, 1, 80, 25);
    platform::ClrScr();
    platform::GotoXY(50, 20);
    platform::SetTextAttr(0x70);
    Emulation.SentAttr = 0x70;
  }

  OutputDoor door;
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
  EXPECT_EQ(door.Sent(), "");
}

TEST_F(ScreenSaveTest, ASmallerRectangleComesBackAlone) {
  auto saved = SaveScreenRect(3, 2, 5, 2);
  EXPECT_EQ(saved->cells.size(), 10u);
  EXPECT_EQ(saved->cells[0].ch, 'c');
  Scribble();
  RestoreScreenRect(std::move(saved));
  EXPECT_EQ(test_support::ScreenPicture(3), "\n  cond\n  ird r\n");
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 2);
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
}

TEST(DrawBoxTest, DrawsTheListProgramsErrorBox) {
  OutputDoor door;
  DrawBox(20, 10, 60, 14, 14, 1, 1);
  const std::string inside = "\xBA" + std::string(39, ' ') + "\xBA";
  EXPECT_EQ(RowText(10).substr(19, 41), "\xD6" + std::string(39, '\xC4') + "\xB7");
  for (int row = 11; row <= 13; ++row) EXPECT_EQ(RowText(row).substr(19, 41), inside) << row;
  EXPECT_EQ(RowText(14).substr(19, 41), "\xD3" + std::string(39, '\xC4') + "\xBD");
  for (int row = 10; row <= 14; ++row) {
    std::string attrs;
    for (int i = 0; i < 41; ++i) attrs += "1E";
    EXPECT_EQ(test_support::RowAttributes(row, 20, 60), attrs) << row;
  }
  EXPECT_EQ(RowText(9), std::string(80, ' '));
  // The caller gets the 205 characters in drawing order, with no colour and no cursor moves.
  const std::string sent = door.Sent();
  EXPECT_EQ(sent.size(), 205u);
  EXPECT_EQ(sent.substr(0, 41), RowText(10).substr(19, 41));
  EXPECT_EQ(sent.substr(41, 41), inside);
  EXPECT_EQ(platform::WhereX(), 61);
  EXPECT_EQ(platform::WhereY(), 14);
}

TEST(DrawBoxTest, TheFourStylesAndOthersAsTheFourth) {
  const struct {
    std::uint16_t style;
    std::string top, middle, bottom;
  } cases[] = {
      {1, "\xD6\xC4\xB7", "\xBA \xBA", "\xD3\xC4\xBD"}, {2, "\xD5\xCD\xB8", "\xB3 \xB3", "\xD4\xCD\xBE"},
      {3, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"}, {4, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {0, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"}, {7, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
  };
  for (const auto& c : cases) {
    OutputDoor door;
    DrawBox(1, 1, 3, 3, 7, 0, c.style);
    EXPECT_EQ(test_support::ScreenPicture(3), c.top + "\n" + c.middle + "\n" + c.bottom + "\n") << c.style;
  }
}

TEST(DrawBoxTest, ABoxOfOneRowOrColumnTakesTheTopAndLeftForms) {
  OutputDoor door;
  DrawBox(1, 1, 4, 1, 7, 0, 4);
  DrawBox(6, 1, 6, 3, 7, 0, 4);
  EXPECT_EQ(test_support::ScreenPicture(3), "\xDA\xC4\xC4\xBF \xDA\n     \xB3\n     \xC0\n");
}

}  // namespace
}  // namespace tolven::output
