// Plain runs take short cuts: the device sends and renders a run of bytes that neither the
// AVATAR recogniser nor the inline code interpreter would change in one go, and the renderer
// writes shown bytes straight into the cells. Both must give exactly what the byte-by-byte
// path gives: the same bytes to the caller, the same screen, cursor and attributes.
//
// The byte-by-byte path of the device is forced by arming the stop keys with a key nobody
// presses (an armed set makes every byte go its own way); the renderer's by RenderLocalChar.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/output/render.h"
#include "tests/runtime/output/output_door.h"

namespace tolven::output {
namespace {

using test_support::OutputDoor;
using Kind = test_support::Emulation;

// Bytes of every kind the device meets, with the codes that wait for keys, pause, hang up,
// run programs or show files left out: text, controls, ANSI sequences (also malformed ones),
// backtick codes (also broken ones), Ctrl-F and Ctrl-K values, colour and text-number codes,
// and AVATAR commands (also unknown ones).
class ByteSoup {
 public:
  explicit ByteSoup(unsigned seed) : rng_(seed) {}

  std::string Make(std::size_t bytes) {
    std::string soup;
    while (soup.size() < bytes) soup += Element();
    return soup;
  }

  // Cuts `soup` into write operations of 1 to 300 bytes.
  std::vector<std::string> Pieces(const std::string& soup) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < soup.size();) {
      const std::size_t n = static_cast<std::size_t>(Uniform(1, 300));
      pieces.push_back(soup.substr(at, n));
      at += n;
    }
    return pieces;
  }

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  static std::string B(int v) { return std::string(1, static_cast<char>(v)); }
  std::string N(int n) { return std::to_string(n); }
  // The parts one after another, drawn left to right (a braced list is evaluated in order, so
  // every compiler makes the same soup). Appended, as GCC 12 at -O3 takes `"\x16" + B(...)` for
  // an overlapping copy (-Wrestrict).
  static std::string Cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (const std::string_view part : parts) s += part;
    return s;
  }
  template <std::size_t Size>
  char Pick(const char (&chars)[Size]) {
    return chars[Uniform(0, static_cast<int>(Size) - 2)];
  }

  // Any byte but those that wait, pause, hang up or run something, and but the AVATAR lead-ins
  // ^V and ^Y: their commands would take their parameters from the next element, and a byte
  // of it left over could be one that waits.
  char AnyByte() {
    for (;;) {
      const int b = Uniform(0, 255);
      if (b != 0x01 && b != 0x0B && b != 0x16 && b != 0x17 && b != 0x18 && b != 0x19) return static_cast<char>(b);
    }
  }
  // A byte after ^V that ends the command: a command of two bytes, or none.
  char EndsCommand() {
    for (;;) {
      const char b = AnyByte();
      if (b != 0x08 && b != 0x0A && b != 0x0C && b != 0x0D) return b;
    }
  }
  std::string Text(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(Uniform(0x20, 0xFF));
    return s;
  }

  std::string Ansi() {
    static constexpr char kFinals[] = "HfABCDJKLMmsuz?";
    std::string s = "\x1b";
    if (Uniform(0, 9) > 0) s += '[';
    for (int i = Uniform(0, 3); i > 0; --i) {
      s += N(Uniform(0, 1) ? Uniform(0, 50) : Uniform(0, 400));
      if (i > 1 || Uniform(0, 3) == 0) s += ';';
    }
    return s + Pick(kFinals);
  }

  std::string Backtick() {
    static const char* const kCodes[] = {
        "``",    "` ",     "`Q",    "`F1a",   "`F`",      "`:",      "`C:",   "`E5:",  "`H:",  "`L:",  "`S:",
        "`X+5:", "`X-90:", "`Y+2:", "`G3,4:", "`G+0,+1:", "`D65,4:", "`D66:", "`A30:", "`B2:", "`F14:"};
    return kCodes[Uniform(0, static_cast<int>(std::size(kCodes)) - 1)];
  }

  std::string ControlValue() {
    static constexpr char kCtrlF[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345689;<=>?@[\\]$%&'!(#)*+a";
    static constexpr char kCtrlK[] = "12ABCDEFGHIJMNOPRSVW\\Qa";
    switch (Uniform(0, 3)) {
      case 0: return Cat({"\x06", B(Pick(kCtrlF))});
      case 1: return Cat({"\x0B", B(Pick(kCtrlK))});
      case 2: return Cat({"\x0B[", B("0123456789abcdefgX"[Uniform(0, 17)]), B("0123456789ABCDEF"[Uniform(0, 15)])});
      default: return Cat({"\x0B]", N(Uniform(100, 999))});
    }
  }

  std::string AvatarCommand() {
    switch (Uniform(0, 13)) {
      case 0: return "\x0C";
      case 1: return Cat({"\x19", B(AnyByte()), B(Uniform(0, 12))});
      case 2: return Cat({"\x16\x01", B(Uniform(0, 255))});
      case 3: return Cat({"\x16", B(Uniform(2, 7))});
      case 4: return Cat({"\x16\x08", B(Uniform(0, 27)), B(Uniform(0, 82))});
      case 5: return Cat({"\x16\x09", Text(Uniform(1, 20))});
      case 6:
        return Cat({"\x16", B(Uniform(0x0A, 0x0B)), B(Uniform(0, 3)), B(Uniform(0, 26)), B(Uniform(0, 81)),
                    B(Uniform(0, 26)), B(Uniform(0, 81))});
      case 7: return Cat({"\x16\x0C", B(Uniform(0, 255)), B(Uniform(0, 6)), B(Uniform(0, 30))});
      case 8: return Cat({"\x16\x0D", B(Uniform(0, 255)), B(AnyByte()), B(Uniform(0, 6)), B(Uniform(0, 30))});
      case 9: return "\x16\x0E";
      case 10: {
        const int n = Uniform(1, 6);
        std::string pattern;
        for (int i = 0; i < n; ++i) pattern += AnyByte();
        return Cat({"\x16\x19", B(n), pattern, B(Uniform(0, 5))});
      }
      case 11: return Cat({"\x16", B(Uniform(0x0F, 0x18))});  // not a command
      default: return Cat({"\x16", B(EndsCommand())});
    }
  }

  std::string Element() {
    const int pick = Uniform(0, 99);
    if (pick < 30) return Text(Uniform(1, 120));
    if (pick < 34) return "\r\n" + Text(80) + "\r\n";
    if (pick < 42) return B("\r\n\b\t\x07\x1A\x00\x7F\x02\x1F"[Uniform(0, 9)]);
    if (pick < 52) return Ansi();
    if (pick < 62) return Backtick();
    if (pick < 72) return ControlValue();
    if (pick < 84) return AvatarCommand();
    std::string s;
    for (int i = Uniform(1, 40); i > 0; --i) s += AnyByte();
    return s;
  }

  std::mt19937 rng_;
};

struct Outcome {
  std::string sent, screen, attributes;
  int x = 0, y = 0;
  std::uint8_t attr = 0, sentAttr = 0;
  bool insertMode = false;
};

void ExpectSame(const Outcome& fast, const Outcome& slow, const std::string& what) {
  EXPECT_EQ(fast.sent, slow.sent) << what;
  EXPECT_EQ(fast.screen, slow.screen) << what;
  EXPECT_EQ(fast.attributes, slow.attributes) << what;
  EXPECT_EQ(fast.x, slow.x) << what;
  EXPECT_EQ(fast.y, slow.y) << what;
  EXPECT_EQ(fast.attr, slow.attr) << what;
  EXPECT_EQ(fast.sentAttr, slow.sentAttr) << what;
  EXPECT_EQ(fast.insertMode, slow.insertMode) << what;
}

Outcome Observe() {
  Outcome o;
  o.screen = platform::ScreenText();
  o.attributes = platform::ScreenAttributes();
  o.x = platform::WhereX();
  o.y = platform::WhereY();
  o.attr = platform::Screen.TextAttr;
  o.sentAttr = Emulation.SentAttr;
  o.insertMode = Avatar.InsertMode;
  return o;
}

Outcome WriteThroughDevice(Kind kind, bool statusLine, const std::vector<std::string>& pieces, bool byteByByte) {
  OutputDoor door(kind);
  if (statusLine) OutputDoor::ShowStatusLine();
  if (byteByByte) Device.StopKeys = "\xFF";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i % 7 == 3) {
      WriteLn(pieces[i]);
    } else {
      Write(pieces[i]);
    }
  }
  Outcome o = Observe();
  o.sent = door.Sent();
  return o;
}

TEST(FastPathTest, TheDeviceGivesWhatItGivesByteByByte) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    ByteSoup soup(seed);
    const std::vector<std::string> pieces = soup.Pieces(soup.Make(8000));
    const Kind kind = seed % 3 == 0 ? Kind::Plain : seed % 3 == 1 ? Kind::Ansi : Kind::Avatar;
    const bool statusLine = seed % 2 == 0;
    const Outcome fast = WriteThroughDevice(kind, statusLine, pieces, false);
    const Outcome slow = WriteThroughDevice(kind, statusLine, pieces, true);
    ExpectSame(fast, slow, "seed " + std::to_string(seed));
  }
}

// What the caller received, rendered in pieces (with insert mode switched on and off between
// them, as AVATAR commands do) or byte by byte.
Outcome Render(bool statusLine, const std::vector<std::string>& pieces, bool byteByByte) {
  OutputDoor door;
  if (statusLine) OutputDoor::ShowStatusLine();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Avatar.InsertMode = i % 5 == 2;
    if (byteByByte) {
      for (const char c : pieces[i]) RenderLocalChar(static_cast<std::uint8_t>(c));
    } else {
      RenderLocalText(pieces[i]);
    }
  }
  return Observe();
}

// The device looks for the end of a plain run among the controls and the backtick alone.
TEST(FastPathTest, OnlyControlsAndTheBacktickEndAPlainRun) {
  for (int b = 0x20; b < 256; ++b) {
    if (b == '`') continue;
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_TRUE(PassesUnchanged(byte) && AvatarPassesUnchanged(byte)) << "byte " << b;
  }
}

TEST(FastPathTest, TheRendererGivesWhatItGivesByteByByte) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    ByteSoup soup(seed);
    const std::vector<std::string> pieces = soup.Pieces(soup.Make(8000));
    const bool statusLine = seed % 2 == 0;
    ExpectSame(Render(statusLine, pieces, false), Render(statusLine, pieces, true), "seed " + std::to_string(seed));
  }
}

}  // namespace
}  // namespace tolven::output
