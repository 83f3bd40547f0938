// What the caller receives must show the sysop's picture. A generated mix of code page 437
// text, line ends, ANSI colour and cursor sequences and backtick codes (and, for AVATAR
// callers, AVATAR commands) is written through the device in pieces of random size; the bytes
// the caller received are replayed through an independent terminal (pyte as an ANSI-BBS
// terminal) for ANSI callers, and through our own renderer into a fresh grid for AVATAR
// callers. The characters on that screen must equal the local grid's.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/console/console.h"
#include "platform/ports/port_xterm.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/render.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/terminal_oracle.h"

namespace tolven::output {
namespace {

using test_support::OutputDoor;
using Kind = test_support::Emulation;

class MixGenerator {
 public:
  MixGenerator(unsigned seed, bool avatar) : rng_(seed), avatar_(avatar) {}

  std::string Make(std::size_t bytes) {
    std::string mix;
    while (mix.size() < bytes) mix += Element();
    return mix;
  }

 private:
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string N(int n) { return std::to_string(n); }

  // Printable code page 437: no controls, no DEL, no backtick (it opens a code).
  char PrintableByte() {
    for (;;) {
      const int b = Uniform(0x20, 0xFF);
      if (b != 0x7F && b != '`') return static_cast<char>(b);
    }
  }
  std::string Text(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += PrintableByte();
    return s;
  }

  // A cursor position with relative moves that stay on the screen.
  std::string CursorMoves() {
    int row = Uniform(1, 25), column = Uniform(1, 80);
    std::string s = "\x1b[" + N(row) + ";" + N(column) + (Uniform(0, 1) ? "H" : "f");
    for (int i = Uniform(0, 3); i > 0; --i) {
      switch (Uniform(0, 3)) {
        case 0:
          if (row > 1) {
            const int n = Uniform(1, row - 1);
            s += "\x1b[" + N(n) + "A";
            row -= n;
          }
          break;
        case 1:
          if (row < 25) {
            const int n = Uniform(1, 25 - row);
            s += "\x1b[" + N(n) + "B";
            row += n;
          }
          break;
        case 2:
          if (column < 80) {
            const int n = Uniform(1, 80 - column);
            s += "\x1b[" + N(n) + "C";
            column += n;
          }
          break;
        default:
          if (column > 1) {
            const int n = Uniform(1, column - 1);
            s += "\x1b[" + N(n) + "D";
            column -= n;
          }
          break;
      }
    }
    return s;
  }

  std::string Colour() {
    static constexpr int kParams[] = {0, 1, 5, 22, 30, 31, 32, 33, 34, 35, 36, 37, 40, 41, 42, 43, 44, 45, 46, 47};
    std::string s = "\x1b[";
    for (int i = Uniform(0, 3); i >= 0; --i) {
      s += N(kParams[Uniform(0, static_cast<int>(std::size(kParams)) - 1)]);
      if (i > 0) s += ';';
    }
    return s + "m";
  }

  std::string BacktickCode() {
    switch (Uniform(0, 11)) {
      case 0: return "`F" + N(Uniform(0, 31)) + ":";
      case 1: return "`B" + N(Uniform(0, 7)) + ":";
      case 2: return "`A" + N(Uniform(0, 255)) + ":";
      case 3: return "`X" + N(Uniform(0, 90)) + ":";
      case 4: return "`Y" + N(Uniform(1, 30)) + ":";
      case 5: return "`G" + N(Uniform(1, 85)) + "," + N(Uniform(1, 28)) + ":";
      case 6: return std::string("`X") + (Uniform(0, 1) ? "+" : "-") + N(Uniform(0, 40)) + ":";
      case 7: return std::string("`G") + (Uniform(0, 1) ? "+" : "-") + N(Uniform(0, 9)) + ",+" + N(Uniform(0, 3)) + ":";
      case 8: return "`E:";
      case 9: return Uniform(0, 1) ? "`H:" : "`L:";
      case 10: return "`D" + N(static_cast<std::uint8_t>(PrintableByte())) + "," + N(Uniform(0, 20)) + ":";
      default: return "``";
    }
  }

  std::string AvatarCommand() {
    const auto b = [](int v) { return std::string(1, static_cast<char>(v)); };
    switch (Uniform(0, 12)) {
      case 0: return "\x16\x08" + b(Uniform(1, 25)) + b(Uniform(1, 80));
      case 1: return "\x16" + b(Uniform(3, 6));
      case 2: return "\x16\x01" + b(Uniform(0, 255));
      case 3: return "\x16\x02";
      case 4: return "\x16\x07";
      case 5: return "\x19" + b(static_cast<std::uint8_t>(PrintableByte())) + b(Uniform(0, 30));
      case 6: {
        const int n = Uniform(1, 5);
        return "\x16\x19" + b(n) + Text(n) + b(Uniform(0, 6));
      }
      case 7: return "\x16\x0C" + b(Uniform(0, 255)) + b(Uniform(0, 6)) + b(Uniform(0, 20));
      case 8:
        return "\x16\x0D" + b(Uniform(0, 255)) + b(static_cast<std::uint8_t>(PrintableByte())) + b(Uniform(0, 6)) +
               b(Uniform(0, 20));
      case 9:
        return "\x16" + b(Uniform(0x0A, 0x0B)) + b(Uniform(0, 3)) + b(Uniform(0, 12)) + b(Uniform(0, 40)) +
               b(Uniform(10, 26)) + b(Uniform(40, 82));
      case 10: return "\x16\x0E";
      case 11: return "\x16\x09" + Text(Uniform(1, 10));
      default: return "\x0C" + Text(Uniform(1, 40));
    }
  }

  std::string Element() {
    const int pick = Uniform(0, 99);
    if (avatar_ && pick < 15) return AvatarCommand();
    if (pick < 45) return Text(Uniform(1, 30));
    if (pick < 55) return "\r\n";
    if (pick < 58) return "\r\n" + Text(80) + "\r\n";  // a full line, then a line end
    if (pick < 68) return Colour();
    if (pick < 76) return CursorMoves();
    if (pick < 78) return "\x1b[K";
    if (pick < 80) return "\x1b[2J" + Text(Uniform(20, 200));  // a redraw after a clear
    if (pick < 82) return "\x1b[" + N(Uniform(1, 3)) + (Uniform(0, 1) ? "L" : "M") + CursorMoves();
    if (pick < 98) return BacktickCode();
    return "`S:" + Text(Uniform(10, 100));
  }

  std::mt19937 rng_;
  bool avatar_;
};

// Writes the mix through the device in pieces of 1 to 300 bytes, so codes and sequences are
// split across write operations.
void WriteInPieces(const std::string& mix, unsigned seed) {
  std::mt19937 rng(seed * 7919u);
  std::size_t at = 0;
  while (at < mix.size()) {
    const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 300)(rng);
    Write(std::string_view(mix).substr(at, n));
    at += n;
  }
}

TEST(OracleTest, AnAnsiCallersTerminalShowsTheLocalScreen) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    OutputDoor door(Kind::Ansi);
    WriteInPieces(MixGenerator(seed, false).Make(6000), seed);
    const std::string local = platform::ScreenText();
    EXPECT_EQ(test_support::TerminalScreen(door.Sent()), local) << "seed " << seed;
  }
}

TEST(OracleTest, TheOracleModelsTheBbsTerminal) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  // A full line wraps at once, so the line end after it leaves an empty line; ESC[2J homes.
  const std::string screen = test_support::TerminalScreen(std::string(80, 'a') + "\r\nb\x1b[2Jc");
  EXPECT_EQ(screen.substr(0, 2), "c ");
  const std::string wrapped = test_support::TerminalScreen(std::string(80, 'a') + "\r\nb");
  EXPECT_EQ(wrapped.substr(81, 1), " ");
  EXPECT_EQ(wrapped.substr(162, 1), "b");
}

// On a ",xterm" link the same mixes show the same picture, colours included, on pyte as it
// is: an xterm-class terminal of 80 x 25, and one of 100 x 30. The door's first output is a
// clear, which tells the link where the cursor is.
TEST(OracleTest, AnXtermCallersTerminalShowsTheLocalScreen) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  for (unsigned seed = 1; seed <= 12; ++seed) {
    OutputDoor door(Kind::Ansi, platform::port::MakeXtermLink);
    Write("\x1b[2J");
    WriteInPieces(MixGenerator(seed, false).Make(6000), seed);
    const std::string local = platform::ScreenText(), attributes = platform::ScreenAttributes();
    const std::string sent = door.Sent();
    for (const test_support::CallerTerminal terminal :
         {test_support::CallerTerminal{true, 80, 25}, test_support::CallerTerminal{true, 100, 30}}) {
      EXPECT_EQ(test_support::PictureDifference(test_support::CallerPicture(sent, terminal), local, attributes, 25), "")
          << "seed " << seed << ", " << terminal.columns << " x " << terminal.lines;
    }
  }
}

// A full line in colour that ends at the bottom right: the BBS terminal wraps and scrolls at
// once, and so does the xterm-class terminal on a ",xterm" link, of 25 lines or of 30.
TEST(OracleTest, AFullLineOnTheBottomRowScrollsOnAnXtermTerminalToo) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  OutputDoor door(Kind::Ansi, platform::port::MakeXtermLink);
  ClearScreen();
  Write("top row, scrolled away\r\nsecond row");
  MoveCursor(1, 25);
  Write("`F14:`B1:" + std::string(80, '\xDB') + "`F7:`B0:below it");
  const std::string local = platform::ScreenText(), attributes = platform::ScreenAttributes();
  ASSERT_EQ(local.substr(0, 10), "second row");
  const std::string sent = door.Sent();
  for (const test_support::CallerTerminal terminal :
       {test_support::CallerTerminal{true, 80, 25}, test_support::CallerTerminal{true, 100, 30}}) {
    EXPECT_EQ(test_support::PictureDifference(test_support::CallerPicture(sent, terminal), local, attributes, 25), "")
        << terminal.columns << " x " << terminal.lines;
  }
}

// A plain caller on an xterm-class terminal: the clear (a form feed for a BBS terminal), the
// cursor moves made of line ends and blanks, and a full line at the bottom, which scrolls.
TEST(OracleTest, APlainCallerOnAnXtermTerminalSeesTheLocalCharacters) {
  ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
  OutputDoor door(Kind::Plain, platform::port::MakeXtermLink);
  Write("before the door cleared the screen");
  ClearScreen();
  Write("top line\r\n");
  MoveCursor(30, 4);
  Write("moved here");
  MoveCursor(1, 25);
  Write(std::string(80, '#'));
  Write("after the scroll");
  EXPECT_EQ(test_support::CallerPicture(door.Sent(), {.xterm = true}).text, platform::ScreenText());
}

TEST(OracleTest, AnAvatarCallersBytesRedrawTheLocalScreen) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    OutputDoor door(Kind::Avatar);
    WriteInPieces(MixGenerator(seed, true).Make(6000), seed);
    const std::string local = platform::ScreenText();
    const std::string received = door.Sent();

    // A second screen, fed only what the caller received.
    platform::ResetConsole();
    Avatar = AvatarState{};
    AnsiRenderer = AnsiRendererState{};
    Emulation = EmulationState{};
    for (const char c : received) {
      const util::Text shown = AvatarPrepass(static_cast<std::uint8_t>(c));
      RenderLocalText(shown);
    }
    EXPECT_EQ(platform::ScreenText(), local) << "seed " << seed;
  }
}

}  // namespace
}  // namespace tolven::output
