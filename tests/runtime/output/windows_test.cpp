/*
 * Checks saving and restoring part of the screen, and box drawing both on the local screen and in
 * the bytes each kind of caller gets. The box tests compare the two sides: an ANSI caller's bytes
 * are shown by a separate terminal emulator, an AVATAR caller's are played back into this
 * program's own renderer, and a plain caller's are compared literally. Each test takes what was
 * sent from the door's fake port after drawing, and taking it empties the port.
 */
#include "runtime/output/windows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/ports/port_xterm.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/render.h"
#include "tests/runtime/output/output_door.h"
#include "tests/runtime/output/output_fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/terminal_oracle.h"

namespace tolven::output {
namespace {

using test_support::OutputDoor;
using Kind = test_support::Emulation;
using test_support::RowText;
using test_support::RowTrimmed;

using ScreenSaveTest = test_support::ScreenSaveFixture;

TEST_F(ScreenSaveTest, ASmallerRectangleComesBackAlone) {
  // The arguments are left column, top row, width and height: columns 3 to 7 of rows 2 and 3, ten
  // cells beginning with the c of "second".
  auto saved = SaveScreenRect(3, 2, 5, 2);
  EXPECT_EQ(saved->cells.size(), 10u);
  EXPECT_EQ(saved->cells[0].ch, 'c');
  Scribble();
  // The saved cells are handed over here, so the checks on them have to come before.
  RestoreScreenRect(std::move(saved));
  // Only the rectangle returns. The rest stays as the scribbling left it, so "first row" is gone.
  EXPECT_EQ(test_support::ScreenPicture(3), "\n  cond\n  ird r\n");
  EXPECT_EQ(RowTrimmed(24), "");
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 2);
  // The colour that returns is the one last sent to the caller, 0x1E, not the local 0x4F that was
  // set when saving.
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
}

TEST(DrawBoxTest, DrawsTheListProgramsErrorBox) {
  OutputDoor door;
  // Corners (20, 10) and (60, 14), both included, then foreground 14, background 1 and style 1.
  // That is 41 columns, 39 of them between the sides, in attribute 1 * 16 + 14 = 0x1E.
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
  // The cursor stays just right of the bottom right corner, where following text continues.
  EXPECT_EQ(platform::WhereX(), 61);
  EXPECT_EQ(platform::WhereY(), 14);
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
  EXPECT_EQ(Emulation.SentAttr, 0x1E);
  // The colour once, then each row from its left edge.
  const std::string sent = door.Sent();
  // Ten bytes of colour and eight of position make 18, so the first row runs up to byte 59 and the
  // second row's position up to 67.
  EXPECT_EQ(sent.substr(0, 18), "\x1b[1;33;44m\x1b[10;20H");
  EXPECT_EQ(sent.substr(18, 41), RowText(10).substr(19, 41));
  EXPECT_EQ(sent.substr(59, 8), "\x1b[11;20H");
  EXPECT_EQ(sent.substr(67, 41), inside);
}

// What the caller's terminal shows after a box drawn over other text, with text written after
// it: the local screen, colours included.
std::string BoxAndTextAround() {
  // Starting from a clear screen gives the local side and the caller's the same state to compare
  // from.
  ClearScreen();
  Write("`F7:above the box\r\n`F10:on the next row");
  DrawBox(20, 10, 60, 14, 14, 1, 1);
  // No position is given, so this text lands right only if both sides agree on where the box left
  // the cursor.
  Write("after the box");
  MoveCursor(28, 12);
  Write("`B1:`F15:USERS.BBS not found !");
  return platform::ScreenText();
}

TEST(DrawBoxTest, AnAnsiCallersTerminalShowsTheLocalBox) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  const struct {
    const char* name;
    bool xtermLink;
    test_support::CallerTerminal terminal;
  } cases[] = {{"BBS terminal", false, {}},
               {"xterm 80 x 25", true, {.xterm = true}},
               {"xterm 100 x 30", true, {.xterm = true, .columns = 100, .lines = 30}}};
  for (const auto& c : cases) {
    OutputDoor door(Kind::Ansi,
                    c.xtermLink ? test_support::LinkLayer(platform::port::MakeXtermLink) : test_support::LinkLayer{});
    const std::string local = BoxAndTextAround();
    // Makes sure a box was really drawn; two screens without one could match as well.
    ASSERT_EQ(RowText(10).substr(19, 1), "\xD6");
    const test_support::TerminalPicture caller = test_support::CallerPicture(door.Sent(), c.terminal);
    EXPECT_EQ(test_support::PictureDifference(caller, local, platform::ScreenAttributes(), 25), "")
        << c.name << "\ncaller:\n"
        << caller.text << "\nlocal:\n"
        << local;
  }
}

TEST(DrawBoxTest, AnAvatarCallersBytesRedrawTheLocalBox) {
  OutputDoor door(Kind::Avatar);
  const std::string local = BoxAndTextAround();
  const std::string attributes = platform::ScreenAttributes();
  // Text, attributes and received bytes are all copied before the reset below wipes the screen
  // they came from.
  const std::string received = door.Sent();
  // A second screen, fed only what the caller received.
  platform::ResetConsole();
  Avatar = AvatarState{};
  AnsiRenderer = AnsiRendererState{};
  Emulation = EmulationState{};
  // The prepass carries out AVATAR commands itself and returns what is left to print. Feeding
  // single bytes also makes every command arrive split.
  for (const char c : received) RenderLocalText(AvatarPrepass(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(platform::ScreenText(), local);
  EXPECT_EQ(platform::ScreenAttributes(), attributes);
}

TEST(DrawBoxTest, APlainCallerGetsEachRowOnALineOfItsOwn) {
  OutputDoor door(Kind::Plain);
  DrawBox(3, 2, 6, 4, 14, 1, 4);
  // A plain caller cannot be positioned, so the rows come without the two columns of indent, and
  // no line end follows the last.
  EXPECT_EQ(door.Sent(), "\xDA\xC4\xC4\xBF\r\n\xB3  \xB3\r\n\xC0\xC4\xC4\xD9");
  EXPECT_EQ(test_support::ScreenPicture(4), "\n  \xDA\xC4\xC4\xBF\n  \xB3  \xB3\n  \xC0\xC4\xC4\xD9\n");
  EXPECT_EQ(platform::WhereX(), 7);
  EXPECT_EQ(platform::WhereY(), 4);
}

// Styles 0 and 7 lie outside 1 to 4 and draw the same single lines as 4.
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

// With one row only the top edge is drawn. With one column only the left pieces are: top corner,
// side and bottom corner. Column 5 between the two boxes stays blank.
TEST(DrawBoxTest, ABoxOfOneRowOrColumnTakesTheTopAndLeftForms) {
  OutputDoor door;
  DrawBox(1, 1, 4, 1, 7, 0, 4);
  DrawBox(6, 1, 6, 3, 7, 0, 4);
  EXPECT_EQ(test_support::ScreenPicture(3), "\xDA\xC4\xC4\xBF \xDA\n     \xB3\n     \xC0\n");
}

}  // namespace
}  // namespace tolven::output
