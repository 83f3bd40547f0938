// The ",xterm" suffix: a caller on an xterm-class terminal (xterm, VTE, tmux, PuTTY, the Linux
// console). Such a terminal defers the wrap at the right margin until the next printable
// character and leaves the cursor where it is on a clear; the door's screens are made for a
// BBS terminal of 80 columns, which wraps as soon as column 80 is written and homes the cursor
// on ESC [ 2 J. The link follows the caller's cursor column in the bytes it sends, as the BBS
// terminal moves it, and adds what the xterm-class terminal needs to show the same picture:
//   - CR LF after a character written in column 80;
//   - after ESC [ 2 J, a scrolling region of the top 25 lines (so that a taller terminal
//     scrolls where the BBS terminal does) and the cursor home;
//   - the same after a form feed, with a clear, since a form feed clears a BBS terminal;
//   - CR ESC [ 79 C after a move that would take a wider terminal's cursor past column 80;
//   - after a colour sequence that leaves the foreground or background at the terminal's own
//     default (ESC [ 0 m, ESC [ 0 ; 36 m), that colour given explicitly: the door means light
//     grey on black, which a terminal with a light default would not show.
// Before the first byte after the port is opened, and after the output is purged, the link
// sends the colours the terminal is taken to have (light grey on black at first); releasing
// the port resets the terminal's attributes. Every byte the door sends goes out unchanged and
// in order. Until the column is known (a CR,
// a clear, an absolute position) nothing is added; the link forgets it when the port is
// opened again after an external program, and when the output is purged. Releasing the port
// gives the terminal its whole height back.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

// The column tracking on its own: Feed takes bytes the door sends and hands them, with
// whatever has to follow some of them, to `out(const std::uint8_t* bytes, std::size_t n)` in
// order: the door's bytes in runs as long as nothing is added between them.
class XtermCursor {
 public:
  static constexpr int kColumns = 80;

  template <typename Out>
  void Feed(std::span<const std::uint8_t> bytes, Out&& out) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    const std::uint8_t* pending = p;  // the door's bytes not yet handed on
    const auto add = [&](std::string_view added) {
      out(pending, static_cast<std::size_t>(p - pending));
      out(reinterpret_cast<const std::uint8_t*>(added.data()), added.size());
      pending = p;
    };
    while (p < end) {
      if (state_ == State::Ground && Shown(*p)) {
        // A run of shown characters, up to the one in column 80.
        const std::uint8_t* const run = p;
        const std::uint8_t* const limit = column_ == kUnknown ? end : std::min(end, p + (kColumns + 1 - column_));
        while (p < limit && Shown(*p)) ++p;
        if (column_ == kUnknown) continue;
        column_ += static_cast<int>(p - run);
        if (column_ > kColumns) {
          column_ = 1;
          add("\r\n");
        }
        continue;
      }
      if (state_ == State::Ground && *p == 0x1B && end - p >= 3 && p[1] == '[') {
        // Colours and line clears, whole in this run, move nothing: passed over at once.
        const std::uint8_t* q = p + 2;
        while (q < end && kParameterByte[*q]) ++q;
        if (q < end && *q == 'K') {
          p = q + 1;
          continue;
        }
        if (q < end && *q == 'm') {
          const std::string_view colours = Colours(p + 2, q);
          p = q + 1;
          if (!colours.empty()) add(colours);
          continue;
        }
      }
      if (state_ == State::Csi && kParameterByte[*p]) {
        // A run of parameter digits and separators, the number being read kept at hand.
        int value = value_;
        do {
          if (*p == ';') {
            EndParameter(value);
            value = 0;
          } else {
            value = std::min(value * 10 + (*p - '0'), kParamLimit);
          }
          ++p;
        } while (p < end && kParameterByte[*p]);
        value_ = value;
        continue;
      }
      if (const std::string_view added = Other(*p++); !added.empty()) add(added);
    }
    if (p > pending) out(pending, static_cast<std::size_t>(p - pending));
  }

  void Forget();
  // Whether a scrolling region was set since the last call.
  bool TakeScrollRegion();
  // The colours the terminal is taken to have, as one sequence that sets all of them.
  std::string_view ColourState();
  int Column() const { return column_; }  // 1 to 80, 0 while unknown

 private:
  static constexpr int kUnknown = 0;
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi };

  // A printable byte: one cell (code page 437 glyphs included).
  static bool Shown(std::uint8_t ch) { return kShown[ch]; }
  static constexpr std::array<bool, 256> kShown = [] {
    std::array<bool, 256> shown{};
    for (std::size_t b = 0x20; b < 0x100; ++b) shown[b] = b != 0x7F;
    return shown;
  }();

  // The digits and ";" of a control sequence's parameters.
  static constexpr std::array<bool, 256> kParameterByte = [] {
    std::array<bool, 256> parameter{};
    for (std::size_t b = '0'; b <= '9'; ++b) parameter[b] = true;
    parameter[';'] = true;
    return parameter;
  }();
  static constexpr int kParamLimit = 9999;
  // Keeps a parameter that has been read in full (only the first two matter, and each as a
  // colour parameter in case the sequence sets colours).
  void EndParameter(int value) {
    if (paramIndex_ < 2) params_[paramIndex_++] = value;
    ColourParameter(sequenceColours_, value);
  }

  // Colours as a terminal keeps them; -1 is the terminal's own default.
  struct ColourSet {
    int foreground = -1, background = -1;
    bool bold = false, blink = false;
  };
  static void ColourParameter(ColourSet& colours, int value);
  // The parameters between ESC [ and m; returns what has to follow.
  std::string_view Colours(const std::uint8_t* parameters, const std::uint8_t* end);
  // After a colour sequence: the default colours it left made explicit.
  std::string_view ExplicitColours();

  // Controls and escape sequences; return the bytes to add, empty for none.
  std::string_view Other(std::uint8_t ch);
  std::string_view Control(std::uint8_t ch);
  std::string_view Escape(std::uint8_t ch);
  std::string_view CsiByte(std::uint8_t ch);
  std::string_view CsiFinal(std::uint8_t ch);
  // Sets the column the BBS terminal would stop at; `wanted` beyond 80 takes a wider
  // terminal past it, which the added bytes bring back.
  std::string_view MoveTo(int wanted);

  State state_ = State::Ground;
  int column_ = kUnknown;
  int saved_ = kUnknown;
  bool scrollRegionSet_ = false;
  bool ignoredSequence_ = false;  // private or with intermediates: moves nothing we track
  int paramIndex_ = 0;            // how many of the first two parameters are read in full
  int params_[2] = {0, 0};        // the first two parameters, 0 when not given
  int value_ = 0;                 // the parameter being read
  ColourSet colours_;
  ColourSet sequenceColours_;  // colours_ as the sequence being read would leave them
  char colourText_[24] = {};
};

std::unique_ptr<PortDriver> MakeXtermLink(std::unique_ptr<PortDriver> link);

}  // namespace tolven::platform::port
