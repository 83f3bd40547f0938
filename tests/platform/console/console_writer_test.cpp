/*
 * Drives the console's 80 by 25 screen in memory and compares its characters, attributes and
 * cursor with pictures written out by hand. Text output, cursor moves and line operations count
 * from 1 at the current window's corner, while the direct cell calls and the picture helpers count
 * from the screen's corner. The later tests install a presenter that records calls, to follow
 * bells, echo and keys between the console and its display. The state is shared through the global
 * Screen, so each test starts after a reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "tests/support/screen_text.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

using test_support::PaintScreen;
using test_support::RowAttributes;
using test_support::ScreenPicture;

// Tests leave windows, attributes and queued keys behind in the shared state, so it is reset on
// both sides of each test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override { util::ResetModuleStates(); }
};

// Both edges belong to the window: columns 3 to 6 are four cells. The defaults cover the whole
// screen, so {} in the table means no smaller window.
struct WindowRect {
  int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
};

// Bytes written from a start position inside a window over a known background; the top
// rows of the screen and the window-relative cursor afterwards.
struct WriterCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  WindowRect window;
  std::string background;
  // Counted from the window's corner, as are cursorX and cursorY: 1, 1 in a window at column 3,
  // row 2 is screen cell 3, 2.
  int startX, startY;
  std::string bytes;
  std::string picture;  // the rows the picture has lines for
  int cursorX, cursorY;
};

class WriterTable : public ConsoleTest, public ::testing::WithParamInterface<WriterCase> {};

TEST_P(WriterTable, BytesInScreenOut) {
  const WriterCase& c = GetParam();
  PaintScreen(c.background);
  // Window puts the cursor at its own top left and GotoXY counts from there, so the start position
  // has to be set last.
  Window(c.window.left, c.window.top, c.window.right, c.window.bottom);
  GotoXY(c.startX, c.startY);
  WriteText(c.bytes);
  // The number of line ends decides how many rows are compared, so each row of a picture needs its
  // own, and rows below the picture go unchecked.
  const int rows = static_cast<int>(std::count(c.picture.begin(), c.picture.end(), '\n'));
  EXPECT_EQ(ScreenPicture(rows), c.picture);
  EXPECT_EQ(WhereX(), c.cursorX);
  EXPECT_EQ(WhereY(), c.cursorY);
}

const std::string k80(80, 'x');
// Dots make any cell changed outside the window visible, where a blank background would hide a
// stray space.
const std::string kPanel = "..........\n..........\n..........\n..........\n";

// Pictures leave out the blanks at the end of a row. A character in the last column moves the
// cursor on at once, without waiting for the next one. In ScrollInsideTheWindow abcd fills the
// window's first row and efgh its second; the wrap after h scrolls, so abcd is lost, efgh moves up
// and the cursor stands at 1, 2 on a blank row.
INSTANTIATE_TEST_SUITE_P(
    Writer, WriterTable,
    ::testing::Values(WriterCase{"CrLfStartsTheNextLine", {}, "", 1, 1, "AB\r\nC", "AB\nC\n", 2, 2},
                      WriterCase{"LineFeedKeepsTheColumn", {}, "", 1, 1, "ab\nc", "ab\n  c\n", 4, 2},
                      WriterCase{"CarriageReturnOverwrites", {}, "", 1, 1, "abc\rX", "Xbc\n", 2, 1},
                      WriterCase{"BackspaceMovesLeftWithoutErasing", {}, "", 1, 1, "abc\b\bX", "aXc\n", 3, 1},
                      WriterCase{"BackspaceStopsAtTheLeftEdge", {}, "", 1, 2, "\b\bA", "\nA\n", 2, 2},
                      WriterCase{"BellWritesNothing", {}, "", 3, 1, "\a", "\n", 3, 1},
                      WriterCase{"ByteZeroIsStoredAndShownBlank", {}, "", 1, 1, std::string("a\0b", 3), "a b\n", 4, 1},
                      WriterCase{"LastColumnWrapsAtOnce", {}, "", 1, 1, k80, k80 + "\n\n", 1, 2},
                      WriterCase{
                          "TextWrapsOnToTheNextLine", {}, "", 79, 1, "abc", std::string(78, ' ') + "ab\nc\n", 2, 2},
                      WriterCase{"LastCellScrollsTheScreen", {}, "top\nsecond\n", 80, 25, "Z", "second\n", 1, 25},
                      WriterCase{"LineFeedAtTheBottomScrolls", {}, "top\nsecond\n", 1, 25, "\n", "second\n", 1, 25},
                      // A window of columns 3-6, rows 2-3 over a painted panel: only the window moves.
                      WriterCase{"WrapAtTheWindowsRightEdge",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 1,
                                 1,
                                 "abcdef",
                                 "..........\n..abcd....\n..ef......\n..........\n",
                                 3,
                                 2},
                      WriterCase{"ScrollInsideTheWindow",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 1,
                                 1,
                                 "abcdefgh",
                                 "..........\n..efgh....\n..    ....\n..........\n",
                                 1,
                                 2},
                      WriterCase{"CarriageReturnGoesToTheWindowsLeftEdge",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 3,
                                 1,
                                 "\rZ",
                                 "..........\n..Z.......\n..........\n..........\n",
                                 2,
                                 1},
                      WriterCase{"BackspaceStopsAtTheWindowsLeftEdge",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 2,
                                 2,
                                 "\b\bQ",
                                 "..........\n..........\n..Q.......\n..........\n",
                                 2,
                                 2},
                      // Backspaces at the window's left column leave the cursor there: it
                      // neither leaves the window nor goes back to the row above.
                      WriterCase{"BackspaceAtTheWindowsLeftColumnStaysThere",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 1,
                                 2,
                                 "\b\b\bQ",
                                 "..........\n..........\n..Q.......\n..........\n",
                                 2,
                                 2},
                      WriterCase{"BackspaceAtTheWindowsTopLeftStaysOnItsRow",
                                 {3, 2, 6, 3},
                                 kPanel,
                                 1,
                                 1,
                                 "\bQ",
                                 "..........\n..Q.......\n..........\n..........\n",
                                 2,
                                 1},
                      WriterCase{"BackspaceAtTheScreensTopLeftStaysThere", {}, "", 1, 1, "\b\bA", "A\n", 2, 1}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, ScrolledInLineAndClearsUseTheTextAttribute) {
  PaintScreen(kPanel, 0x07);
  Window(3, 2, 6, 3);
  SetTextAttr(0x1E);
  // Row 2 is the window's last, screen row 3, so the line feed scrolls instead of moving down.
  GotoXY(1, 2);
  WriteText("\n");
  // Columns 2 to 7: the new line has 1E in the window's four columns, and the neighbours on both
  // sides keep 07.
  EXPECT_EQ(RowAttributes(3, 2, 7), "071E1E1E1E07");
  // Window column 2 is screen column 4, so ClrEol blanks columns 4 to 6 and stops at the window's
  // edge, not the screen's.
  GotoXY(2, 1);
  ClrEol();
  EXPECT_EQ(ScreenPicture(4), "..........\n...   ....\n..    ....\n..........\n");
  EXPECT_EQ(RowAttributes(2, 2, 7), "07071E1E1E07");
  EXPECT_EQ(WhereX(), 2);

  Window(1, 1, 80, 25);
  SetTextAttr(0x4F);
  // Gives ClrScr something to remove and moves the cursor off its home position.
  WriteText("A");
  ClrScr();
  EXPECT_EQ(ScreenPicture(2), "\n\n");
  EXPECT_EQ(RowAttributes(25, 79, 80), "4F4F");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, InsertAndDeleteLineMoveOnlyTheWindowBelowTheCursor) {
  PaintScreen("1111111111\n2222222222\n3333333333\n4444444444\n5555555555\n");
  Window(3, 2, 6, 4);
  GotoXY(2, 2);
  // The cursor is on screen row 3. Columns 3 to 6 of that row move down to row 4, whose 4s are
  // lost. The whole window row moves, even though the cursor is in its second column.
  InsLine();
  EXPECT_EQ(ScreenPicture(5), "1111111111\n2222222222\n33    3333\n4433334444\n5555555555\n");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  // Brings the 3s back up, but the window's last row is filled with blanks: the 4s pushed out
  // before do not return.
  DelLine();
  EXPECT_EQ(ScreenPicture(5), "1111111111\n2222222222\n3333333333\n44    4444\n5555555555\n");
  GotoXY(1, 1);
  DelLine();
  EXPECT_EQ(ScreenPicture(5), "1111111111\n2233332222\n33    3333\n44    4444\n5555555555\n");
}

// A window as wide as the screen scrolls by reordering rows: every reader sees the rows where
// they now stand, also after many scrolls, and the rows outside the window stay put.
TEST_F(ConsoleTest, WholeWidthWindowsScrollAndMoveLinesInPlace) {
  PaintScreen("1111\n2222\n3333\n4444\n5555\n6666\n7777\n");
  Window(1, 3, 80, 6);
  SetTextAttr(0x1E);
  // Window row 4 is screen row 6. The a overwrites the first 6, and each of the three line feeds
  // scrolls, which carries a666 up to row 3.
  GotoXY(1, 4);
  WriteText("a\r\nb\r\nc\r\n");
  EXPECT_EQ(ScreenPicture(7), "1111\n2222\na666\nb\nc\n\n7777\n");
  EXPECT_EQ(RowAttributes(6, 1, 2), "1E1E");
  EXPECT_EQ(RowAttributes(7, 1, 1), "07");
  GotoXY(1, 2);
  InsLine();
  EXPECT_EQ(ScreenPicture(7), "1111\n2222\na666\n\nb\nc\n7777\n");
  // The first call removes the blank line just inserted, the second removes b.
  DelLine();
  DelLine();
  EXPECT_EQ(ScreenPicture(7), "1111\n2222\na666\nc\n\n\n7777\n");
  // From window row 2 the first two rounds only move down and the other 28 scroll, so the four
  // rows hold the last four numbers, 26 to 29.
  for (int i = 0; i < 30; ++i) {
    WriteText("\r\n");
    WriteText(std::to_string(i));
  }
  EXPECT_EQ(ScreenPicture(7), "1111\n2222\n26\n27\n28\n29\n7777\n");

  // The qualified name picks the console's own function, which returns cells; the plain name here
  // is the test helper that returns text. Cells lie row by row: column 1 of row 2 is at index 80.
  const ScreenCells picture = ::tolven::platform::ScreenPicture();
  for (int y = 1; y <= kScreenRows; ++y) {
    for (int x = 1; x <= kScreenColumns; ++x) {
      EXPECT_EQ(picture[static_cast<std::size_t>((y - 1) * kScreenColumns + x - 1)], CellAt(x, y)) << x << "," << y;
    }
  }
}

TEST_F(ConsoleTest, CursorMovesStayInsideTheWindow) {
  // Columns 10 to 20 and rows 5 to 8 make 11 by 4 cells, so 11, 4 below is the bottom right
  // corner, screen cell 20, 8.
  Window(10, 5, 20, 8);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  GotoXY(11, 4);
  EXPECT_EQ(WhereX(), 11);
  EXPECT_EQ(WhereY(), 4);
  EXPECT_EQ(Screen.cursorColumn, 20);
  EXPECT_EQ(Screen.cursorRow, 8);
  // A position outside the window is ignored as a whole, not clamped: 12 is one column too far, 5
  // one row too far, and in -3, 2 the valid row is not taken either.
  for (auto [x, y] : {std::pair{12, 1}, {1, 5}, {0, 1}, {1, 0}, {-3, 2}}) {
    GotoXY(x, y);
    EXPECT_EQ(WhereX(), 11) << x << "," << y;
    EXPECT_EQ(WhereY(), 4) << x << "," << y;
  }
  // A window that does not fit the screen is ignored.
  for (auto [x1, y1, x2, y2] : {std::tuple{0, 1, 10, 10}, {1, 1, 81, 25}, {5, 5, 4, 10}, {1, 3, 80, 26}}) {
    // In turn: a left edge of 0, a right edge of 81, a left edge beyond the right one, and a
    // bottom row of 26. The former window stays in force.
    Window(x1, y1, x2, y2);
    EXPECT_EQ(Screen.windowLeft, 10);
    EXPECT_EQ(Screen.windowBottom, 8);
  }
}

TEST_F(ConsoleTest, ChangesMarkTheScreenDirty) {
  // clang-format off
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"write", [] { WriteChar('a'); }},      {"scroll", [] { GotoXY(1, 25); WriteChar('\n'); }},
      {"clear", [] { ClrScr(); }},            {"clear to end", [] { ClrEol(); }},
      {"insert line", [] { InsLine(); }},     {"delete line", [] { DelLine(); }},
      {"put text", [] { PutText(5, 24, "x", 0x1F); }},
      {"put cell", [] { PutCell(80, 25, {'y', 0x07}); }},
      {"fill cells", [] { FillCells(1, 1, 2, 2, {'#', 0x4E}); }},
      {"insert cell", [] { InsertCellAtCursor(); }},
      {"delete cell", [] { DeleteCellAtCursor(0x07); }},
      {"shown text", [] { WriteShownText("abc"); }},
  };
  // clang-format on
  for (const auto& [name, change] : changes) {
    // Clears the mark left by the change before, so each change has to set it itself. The screen
    // and cursor are not reset between changes.
    MarkScreenShown();
    change();
    EXPECT_TRUE(Screen.dirty) << name;
  }
}

TEST_F(ConsoleTest, DirectCellWritesLeaveCursorWindowAndAttributeAlone) {
  // The window ends at row 23 while the writes below go to rows 24 and 25, which shows that they
  // take screen positions and are not cut at the window.
  Window(1, 1, 80, 23);
  GotoXY(3, 2);
  SetTextAttr(0x1E);
  // Columns 78 to 80 take abc and the d is dropped; it does not wrap to row 25.
  PutText(78, 24, "abcd", 0x4F);  // cut at the screen's edge
  PutText(81, 1, "z", 0x4F);      // off the screen: nothing
  // Five cells from column 79 are cut to columns 79 and 80; column 78 stays untouched.
  FillCells(79, 25, 5, 1, {'#', 0x70});
  EXPECT_EQ(CellAt(78, 24), (Cell{'a', 0x4F}));
  EXPECT_EQ(CellAt(80, 24), (Cell{'c', 0x4F}));
  EXPECT_EQ(CellAt(79, 25), (Cell{'#', 0x70}));
  EXPECT_EQ(CellAt(80, 25), (Cell{'#', 0x70}));
  EXPECT_EQ(CellAt(78, 25), Cell{});
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(Screen.windowBottom, 23);
  EXPECT_EQ(Screen.TextAttr, 0x1E);
  {
    // The attribute is put back when the block ends.
    const ScopedTextAttr status(0x70);
    EXPECT_EQ(Screen.TextAttr, 0x70);
  }
  EXPECT_EQ(Screen.TextAttr, 0x1E);
}

TEST_F(ConsoleTest, CellsOpenAndCloseAtTheCursor) {
  WriteText("abcdef");
  PutCell(80, 1, {'Z', 0x07});
  GotoXY(2, 1);
  InsertCellAtCursor();  // the cursor's cell keeps its content; column 80 is lost
  EXPECT_EQ(ScreenText().substr(0, 8), "abbcdef ");
  EXPECT_NE(CellAt(80, 1).ch, 'Z');
  // The first call removes the doubled b, the second the b itself, leaving acdef. Each one fills
  // column 80 with a blank in the given attribute.
  DeleteCellAtCursor(0x4F);
  DeleteCellAtCursor(0x4F);
  EXPECT_EQ(ScreenText().substr(0, 6), "acdef ");
  EXPECT_EQ(CellAt(80, 1), (Cell{' ', 0x4F}));
}

// Stands in for a display: it counts the calls and hands over prepared keys at a poll. The
// descriptor of -1 means it has no input to wait on.
class RecordingPresenter : public Presenter {
 public:
  int beeps = 0, refreshes = 0, polls = 0;
  std::string keysToDeliver;
  void Refresh(bool) override { ++refreshes; }
  // The keys go into the same queue as those pushed directly. They are cleared afterwards, so that
  // a later poll does not deliver them twice.
  void PollKeys() override {
    ++polls;
    PushKeys(keysToDeliver);
    keysToDeliver.clear();
  }
  void Beep() override { ++beeps; }
  void Suspend() override {}
  void Resume() override {}
  int InputFd() const override { return -1; }
};

TEST_F(ConsoleTest, BellSoundsOnThePresenter) {
  auto owned = std::make_unique<RecordingPresenter>();
  // Ownership moves to the console on the next line, so this pointer may be used only while the
  // presenter is installed.
  RecordingPresenter* presenter = owned.get();
  SetPresenter(std::move(owned));
  WriteText("a\a\ab");
  // Both bells reach the presenter and take no cell, so a and b stand side by side.
  EXPECT_EQ(presenter->beeps, 2);
  EXPECT_EQ(ScreenPicture(1), "ab\n");
  SetPresenter(nullptr);
}

TEST_F(ConsoleTest, EchoToStandardErrorOnlyWithoutAPresenter) {
  SetConsoleEcho(true);
  ::testing::internal::CaptureStderr();
  WriteText("\xFE No BBS\a\r\n\x01.");
  // The echo is UTF-8 with plain line feeds: FE becomes a three-byte square, and the bell, the
  // carriage return and byte 1 are left out. The screen still stores byte 1 as a character.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\xE2\x96\xA0 No BBS\n.");
  EXPECT_EQ(ScreenPicture(2), "\xFE No BBS\n\x01.\n");

  // Echo is still switched on here; the presenter alone silences it.
  SetPresenter(std::make_unique<RecordingPresenter>());
  ::testing::internal::CaptureStderr();
  WriteText("quiet\r\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  SetPresenter(nullptr);

  SetConsoleEcho(false);
  ::testing::internal::CaptureStderr();
  WriteText("off\r\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ConsoleTest, KeysComeFromThePresenterAndTheQueueInOrder) {
  auto owned = std::make_unique<RecordingPresenter>();
  RecordingPresenter* presenter = owned.get();
  SetPresenter(std::move(owned));
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(presenter->polls, 1);
  PushKeys("a");
  // An extended key is two bytes, 0 and then its code, so it takes two ReadKey calls. It arrives
  // behind the a already queued.
  presenter->keysToDeliver = std::string("\0\x3B", 2);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 0x3B);
  EXPECT_FALSE(KeyPressed());
  SetPresenter(nullptr);
}

// Keys another program types fill a keyboard buffer of 15 keystrokes (an extended key is one)
// and the rest are lost, whatever is typed at once.
TEST_F(ConsoleTest, TypedKeysFillAKeyboardBufferAndNoMore) {
  // The length is given because the leading zero byte would otherwise end the string.
  const std::string f1("\0\x3B", 2);
  struct Case {
    const char* name;
    // held is queued first through PushKeys, typed then goes through TypeKeys, and queued is the
    // whole queue in bytes, so an extended key shows as two.
    std::string held, typed, queued;
  };
  // Two extended keys use 2 of the 15 places and leave 13 for the y's. In the row after an
  // extended key, f1 and 13 a's make 14 keystrokes, so the typed f1 fits with both its bytes and
  // the z is lost.
  const Case cases[] = {
      {"a few", "", "abc", "abc"},
      {"a flood", "", std::string(100000, 'x'), std::string(15, 'x')},
      {"extended keys count once", "", f1 + f1 + std::string(20, 'y'), f1 + f1 + std::string(13, 'y')},
      {"behind keys not read yet", std::string(14, 'a'), "bc", std::string(14, 'a') + "b"},
      {"after an extended key not read yet", f1 + std::string(13, 'a'), f1 + "z", f1 + std::string(13, 'a') + f1},
      {"into a full buffer", std::string(15, 'a'), "b", std::string(15, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the queue, so keys of one row do not use up places in the next.
    ResetConsole();
    PushKeys(c.held);
    TypeKeys(c.typed);
    EXPECT_EQ(std::string(Screen.pendingKeys.begin(), Screen.pendingKeys.end()), c.queued);
  }
}

TEST_F(ConsoleTest, ResetBringsBackTheProgramStart) {
  Window(5, 5, 10, 10);
  SetTextAttr(0x1F);
  WriteText("abc");
  PushKeys("k");
  ResetConsole();
  EXPECT_EQ(ScreenPicture(25), std::string(25, '\n'));
  // The window's corner, where the a was written in 1F, is back to the default attribute.
  EXPECT_EQ(RowAttributes(5, 5, 5), "07");
  EXPECT_EQ(Screen.windowLeft, 1);
  EXPECT_EQ(Screen.windowBottom, 25);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(Screen.TextAttr, 0x07);
  EXPECT_TRUE(Screen.pendingKeys.empty());
}

// A colour pair as the BBS configuration stores it: the background in the high nibble, and a
// foreground above 15 carried into it as the byte sum does.
TEST(PcAttribute, IsForegroundPlusSixteenTimesBackgroundInOneByte) {
  EXPECT_EQ(PcAttribute(7, 0), 0x07);
  EXPECT_EQ(PcAttribute(14, 1), 0x1E);
  EXPECT_EQ(PcAttribute(15, 7), 0x7F);
  EXPECT_EQ(PcAttribute(15, 15), 0xFF);
  // 16 + 16 * 1 = 32: the foreground's fifth bit raises the background to 2 and leaves foreground
  // 0.
  EXPECT_EQ(PcAttribute(16, 1), 0x20);
  // 16 * 16 = 256 does not fit in a byte and wraps to 0.
  EXPECT_EQ(PcAttribute(0, 16), 0x00);
}

}  // namespace
}  // namespace tolven::platform
