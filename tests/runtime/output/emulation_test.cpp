/*
 * Checks cursor, colour, clearing and repeat output by comparing the bytes sent to the caller with
 * the state of the local screen, for ANSI, AVATAR and plain callers. The table tests build a fresh
 * door for each case, set a starting state, call one function and read door.Sent(), which also
 * empties what it returns. Two colours matter throughout: platform::Screen.TextAttr is the local
 * one and Emulation.SentAttr the one the caller was last sent. The node message tests at the end
 * use ClearScreen as the trigger that shows a waiting file and deletes it.
 */
#include "runtime/output/emulation.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console/console.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/render.h"
#include "tests/runtime/output/output_door.h"
#include "tests/runtime/output/output_fixtures.h"
#include "tests/support/screen_text.h"

namespace tolven::output {
namespace {

using namespace std::string_literals;
using test_support::OutputDoor;
using test_support::RowTrimmed;
using Kind = test_support::Emulation;

// The caller's last sent attribute, the local attribute wanted, and the bytes that bridge them.
// The low four bits are the foreground with 8 as intensity, the next three the background, and
// 0x80 is blink.
struct AttributeCase {
  Kind kind;
  std::uint8_t from, to;
  std::string sent;
};

// ANSI numbers colours in another order than the attribute byte: 0x07 to 0x1E sends 1 for
// intensity, 33 for foreground 6 and 44 for background 1. ANSI intensity and blink are taken away
// here by a reset, after which whatever differs from 0x07 must be sent again. AVATAR carries blink
// apart from the attribute, so 0x9E goes out as 0x1E plus a blink code.
TEST(SendAttributeTest, SendsOnlyWhatDiffers) {
  // clang-format off
  const AttributeCase cases[] = {
      {Kind::Ansi, 0x07, 0x0F, "\x1b[1m"},
      {Kind::Ansi, 0x0F, 0x07, "\x1b[0m"},
      {Kind::Ansi, 0x07, 0x1E, "\x1b[1;33;44m"},
      {Kind::Ansi, 0x0E, 0x03, "\x1b[0;36m"},
      {Kind::Ansi, 0x07, 0x87, "\x1b[5m"},
      {Kind::Ansi, 0x07, 0x70, "\x1b[30;47m"},
      {Kind::Ansi, 0x8F, 0x0F, "\x1b[0;1m"},  // blink off: a reset first
      {Kind::Ansi, 0x07, 0x9E, "\x1b[1;5;33;44m"},  // intensity, blink, foreground, background
      {Kind::Ansi, 0x9E, 0x1E, "\x1b[0;1;33;44m"},  // after the reset the unchanged parts again
      {Kind::Ansi, 0x1F, 0x17, "\x1b[0;44m"},       // foreground 7 needs no part after a reset
      {Kind::Ansi, 0x0F, 0x87, "\x1b[0;5m"},
      {Kind::Ansi, 0x1E, 0x1E, ""},
      {Kind::Avatar, 0x07, 0x1E, "\x16\x01\x1E"},
      {Kind::Avatar, 0x07, 0x87, "\x16\x02"},
      {Kind::Avatar, 0x07, 0x9E, "\x16\x01\x1E\x16\x02"},
      {Kind::Avatar, 0x9E, 0x1E, "\x16\x01\x1E"},  // blink off: the attribute again
      {Kind::Plain, 0x07, 0x1E, ""},
  };
  // clang-format on
  for (const AttributeCase& c : cases) {
    OutputDoor door(c.kind);
    Emulation.SentAttr = c.from;
    platform::SetTextAttr(c.to);
    // Switched on beforehand so that a form that ends insert mode can be noticed.
    Avatar.InsertMode = true;
    SendAttribute();
    EXPECT_EQ(door.Sent(), c.sent) << std::hex << int(c.from) << " -> " << int(c.to);
    // A plain caller gets no colour, so the record of what was last sent must not move.
    EXPECT_EQ(Emulation.SentAttr, c.kind == Kind::Plain ? c.from : c.to);
    // The AVATAR cases in the table all send something and so end insert mode; the ANSI and plain
    // ones leave it on.
    EXPECT_EQ(Avatar.InsertMode, c.kind != Kind::Avatar || c.from == c.to);
  }
}

TEST(SetColourTest, ChangesTheLocalAttributeAndSendsTheChangeOnce) {
  OutputDoor door(Kind::Ansi);
  SetForeground(14);
  // The same colour again must send nothing, so the check below finds a single sequence.
  SetForeground(14);
  EXPECT_EQ(door.Sent(), "\x1b[1;33m");
  SetBackground(1);
  EXPECT_EQ(platform::Screen.TextAttr, 0x1E);
  SetLowIntensity();
  EXPECT_EQ(platform::Screen.TextAttr, 0x16);
  SetHighIntensity();
  // The whole foreground is replaced: 18 gives colour 2 and blink without intensity, and
  // background 1 stays, so 0x1E becomes 0x92.
  SetForeground(16 + 2);  // above 15: blink
  EXPECT_EQ(platform::Screen.TextAttr, 0x92);
  EXPECT_EQ(Emulation.SentAttr, 0x92);
  door.Sent();

  OutputDoor::SetEmulation(Kind::Plain);
  // Changes the local colour from 0x92 to 0x14, dropping blink and keeping the background, while
  // the caller's side stays as it was.
  SetForeground(4);
  EXPECT_EQ(platform::Screen.TextAttr, 0x14);
  EXPECT_EQ(Emulation.SentAttr, 0x92);
  EXPECT_EQ(door.Sent(), "");
}

// The end position is kept apart from the target because the two can differ: a plain caller cannot
// go up, and 0 counts as 1.
struct MoveCase {
  Kind kind;
  int x, y;
  std::string sent;
  int endColumn, endRow;
};

// ANSI leaves out a row or column of 1, as in ESC[;5H. AVATAR sends the row before the column, so
// 40,12 ends in 0C 28. A plain caller gets line ends, spaces and backspaces: from 10,5 to 3,7
// takes two line ends, which land in column 1, and two spaces.
TEST(MoveCursorTest, SendsTheShortestFormFromColumn10Row5) {
  // clang-format off
  const MoveCase cases[] = {
      {Kind::Ansi, 10, 4, "\x1b[1A", 10, 4},
      {Kind::Ansi, 1, 5, "\x1b[5H", 1, 5},  // as short as ESC[9D, and earlier
      {Kind::Ansi, 1, 1, "\x1b[H", 1, 1},
      {Kind::Ansi, 40, 12, "\x1b[12;40H", 40, 12},
      {Kind::Ansi, 5, 1, "\x1b[;5H", 5, 1},
      {Kind::Ansi, 10, 7, "\x1b[2B", 10, 7},
      {Kind::Ansi, 15, 5, "\x1b[5C", 15, 5},
      {Kind::Ansi, 10, 5, "", 10, 5},
      {Kind::Ansi, 0, 0, "\x1b[H", 1, 1},  // column and row 0 count as 1
      {Kind::Avatar, 11, 5, "\x16\x06", 11, 5},
      {Kind::Avatar, 9, 5, "\x16\x05", 9, 5},
      {Kind::Avatar, 10, 6, "\x16\x04", 10, 6},
      {Kind::Avatar, 10, 4, "\x16\x03", 10, 4},
      {Kind::Avatar, 40, 12, "\x16\x08\x0C\x28", 40, 12},
      {Kind::Plain, 3, 7, "\r\n\r\n  ", 3, 7},
      {Kind::Plain, 10, 2, "", 10, 5},  // never up
      {Kind::Plain, 7, 5, "\b\b\b", 7, 5},
  };
  // clang-format on
  for (const MoveCase& c : cases) {
    OutputDoor door(c.kind);
    // Sets the starting point on the local screen without sending anything; MoveCursor works out
    // its distance from there.
    platform::GotoXY(10, 5);
    MoveCursor(c.x, c.y);
    EXPECT_EQ(door.Sent(), c.sent) << c.x << "," << c.y;
    EXPECT_EQ(platform::WhereX(), c.endColumn) << c.x << "," << c.y;
    EXPECT_EQ(platform::WhereY(), c.endRow) << c.x << "," << c.y;
  }
}

TEST(MoveCursorTest, ClampsToTheUsableScreen) {
  OutputDoor door(Kind::Ansi);
  MoveCursor(90, 30);
  EXPECT_EQ(door.Sent(), "\x1b[25;80H");
  // The status line takes rows 24 and 25 from the usable screen, so the same request now stops at
  // row 23.
  OutputDoor::ShowStatusLine();
  MoveCursor(90, 30);
  EXPECT_EQ(platform::WhereX(), 80);
  EXPECT_EQ(platform::WhereY(), 23);
}

TEST(MoveCursorTest, BeforeTheDoorStartsMovesOnlyTheLocalCursor) {
  OutputDoor door(Kind::Ansi);
  state::Door.DoorStarted = false;
  MoveCursor(30, 20);
  EXPECT_EQ(platform::WhereX(), 30);
  EXPECT_EQ(platform::WhereY(), 20);
  EXPECT_EQ(door.Sent(), "");
}

// A plain caller is sent the same bytes as an AVATAR one, and the caller's colour is recorded as
// 0x03 in all three cases, unlike SendAttribute, which leaves the record alone for plain.
TEST(ClearScreenTest, ClearsBothScreensInCyan) {
  struct Case {
    Kind kind;
    std::string clear;
  };
  for (const Case& c : {Case{Kind::Ansi, "\x1b[0;36m\x1b[2J\x1b[H"}, Case{Kind::Avatar, "\x16\x01\x03\x0C"},
                        Case{Kind::Plain, "\x16\x01\x03\x0C"}}) {
    OutputDoor door(c.kind);
    Write("Some text");
    // Throws away the bytes of the text so that only the clearing is compared.
    door.Sent();
    Avatar.InsertMode = true;
    ClearScreen();
    EXPECT_EQ(door.Sent(), "\x3A\x08\x20\x08" + c.clear);
    EXPECT_EQ(test_support::ScreenPicture(), std::string(25, '\n'));
    // The blank cells themselves must hold the new colour, not just text written later.
    EXPECT_EQ(platform::CellAt(1, 1).attr, 0x03);
    EXPECT_EQ(platform::Screen.TextAttr, 0x03);
    EXPECT_EQ(Emulation.SentAttr, 0x03);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
    EXPECT_EQ(Avatar.InsertMode, c.kind == Kind::Ansi);  // AVATAR forms turn it off
  }
}

// For a plain caller the rest of the line is overwritten with spaces up to column 79: from column
// 75 that is five, and the cursor stops at 80 without filling it. The local row is still cleared
// through column 80, six cells.
TEST(ClearToEndOfLineTest, ClearsTheRestOfTheLineForEachEmulation) {
  struct Case {
    Kind kind;
    std::string sent;
  };
  for (const Case& c : {Case{Kind::Ansi, "\x1b[K"}, Case{Kind::Avatar, "\x16\x07"}, Case{Kind::Plain, "     "}}) {
    OutputDoor door(c.kind);
    test_support::PaintScreen(std::string(80, '#'));
    platform::GotoXY(75, 1);
    ClearToEndOfLine();
    EXPECT_EQ(door.Sent(), c.sent);
    EXPECT_EQ(test_support::RowText(1), std::string(74, '#') + std::string(6, ' '));
    EXPECT_EQ(platform::WhereX(), c.kind == Kind::Plain ? 80 : 75);
  }
}

// The AVATAR form is three bytes whatever the count, so it is no longer than the text from 3
// characters on and shorter from 4. A count of 0 sends nothing.
TEST(WriteRepeatedTest, UsesTheAvatarRepeatFromThreeCharacters) {
  const struct {
    Kind kind;
    std::uint8_t count;
    std::string sent;
  } cases[] = {
      {Kind::Avatar, 0, ""},
      {Kind::Avatar, 1, "\xC4"},
      {Kind::Avatar, 2, "\xC4\xC4"},
      {Kind::Avatar, 3, "\x19\xC4\x03"},
      {Kind::Avatar, 4, "\x19\xC4\x04"},
      {Kind::Avatar, 80, "\x19\xC4\x50"},
      {Kind::Ansi, 2, "\xC4\xC4"},
      {Kind::Ansi, 3, "\xC4\xC4\xC4"},
      {Kind::Ansi, 4, "\xC4\xC4\xC4\xC4"},
      {Kind::Plain, 3, "\xC4\xC4\xC4"},
  };
  for (const auto& c : cases) {
    OutputDoor door(c.kind);
    WriteRepeated('\xC4', c.count);
    EXPECT_EQ(door.Sent(), c.sent) << int(c.count);
    // The local screen shows the characters themselves.
    EXPECT_EQ(RowTrimmed(1), std::string(c.count, '\xC4')) << int(c.count);
  }
}

// Node messages: written by other callers, shown after a clear screen and deleted.
using NodeMessageTest = test_support::NodeMessageFixture;

TEST_F(NodeMessageTest, IsShownAfterAClearScreenAndDeleted) {
  WriteMessage("`F14:From node 1:\r\nHello there\r\n");
  ClearScreen();
  EXPECT_FALSE(MessageExists());
  // Shown, then the screen is cleared again.
  EXPECT_EQ(door_.Sent(),
            ":\b \b\x1b[0;36m\x1b[2J\x1b[H\x1b[1;33mFrom node 1:\r\nHello there\r\n"
            ":\b \b\x1b[0;36m\x1b[2J\x1b[H");
  // The second clearing removed the message from the local screen too.
  EXPECT_EQ(test_support::ScreenPicture(2), "\n\n");
}

TEST_F(NodeMessageTest, SingleLineSystemsHaveNone) {
  state::Config.bbsConfig.set(state::BbsConfig::multiLine, false);
  WriteMessage("Hello\r\n");
  ClearScreen();
  EXPECT_TRUE(MessageExists());
}

// The message opens an inline command with 0x18 but lacks the | that would close it. The | of the
// next Write must come out as text and not complete that command. Programs are allowed here, so
// the missing RAN file cannot be put down to the setting.
TEST_F(NodeMessageTest, ACommandLineLeftOpenByTheMessageIsNotCompletedLater) {
  AllowPrograms();
  WriteMessage("\x18Z:\\usr\\bin\\touch " + door_.bbs.Path("RAN"));
  ClearScreen();
  Write("|done");
  EXPECT_FALSE(AnyFileNamed("RAN"));
  EXPECT_NE(door_.Sent().find("|done"), std::string::npos);
}

TEST_F(NodeMessageTest, AClearScreenInsideTheMessageDoesNotShowItAgain) {
  WriteMessage("one`S:two\r\n");
  ClearScreen();
  const std::string sent = door_.Sent();
  // Equal first and last positions mean that the text was not sent twice.
  EXPECT_EQ(sent.find("one"), sent.rfind("one"));
  EXPECT_FALSE(MessageExists());
}

TEST_F(NodeMessageTest, AFileThatCannotBeDeletedIsShownOnce) {
  WriteMessage("Hello\r\n");
  const std::string path = door_.bbs.Path("NODE2.RA");
  // Root may delete from a read-only directory: make the file itself immutable then.
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  // The order matters: the flags are read first, then the immutable bit is added and written back.
  // Thus flags still holds the file's other bits when the bit is taken out again below. Without
  // root no ioctl is made.
  const bool immutable = geteuid() == 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  // Directory permissions do not hold root back, so without the immutable flag the deletion could
  // not be made to fail.
  if (!immutable && geteuid() == 0) {
    close(fd);
    GTEST_SKIP() << "no way to make the file undeletable here";
  }
  // Deleting a file needs write permission on its directory, not on the file, so the directory is
  // the one made read-only.
  if (!immutable) chmod(door_.bbs.Dir().c_str(), 0555);

  ClearScreen();
  // The second clearing finds the file still there and must not show it again.
  ClearScreen();
  const std::string sent = door_.Sent();

  // Undoes the block that was used, so that the file and its directory can be removed afterwards.
  if (immutable) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  } else {
    chmod(door_.bbs.Dir().c_str(), 0755);
  }
  close(fd);
  EXPECT_TRUE(MessageExists());
  EXPECT_EQ(sent.find("Hello"), sent.rfind("Hello"));
  // Rules out the case where the message was not shown at all, which the comparison above would
  // also accept.
  EXPECT_NE(sent.find("Hello"), std::string::npos);
}

}  // namespace
}  // namespace tolven::output
