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
//   - CR ESC [ 79 C after a move that would take a wider terminal's cursor past column 80.
// Every byte the door sends goes out unchanged and in order. Until the column is known (a CR,
// a clear, an absolute position) nothing is added; the link forgets it when the port is
// opened again after an external program, and when the output is purged. Releasing the port
// gives the terminal its whole height back.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

// The column tracking on its own: Feed takes one byte the door sends and hands it, and
// whatever has to follow it, to `out`.
class XtermCursor {
 public:
  static constexpr int kColumns = 80;

  template <typename Out>
  void Feed(std::uint8_t ch, Out&& out) {
    out(ch);
    if (state_ == State::Ground && ch >= 0x20 && ch != 0x7F) [[likely]] {
      if (column_ == kColumns) {
        out('\r');
        out('\n');
        column_ = 1;
      } else if (column_ != kUnknown) {
        ++column_;
      }
      return;
    }
    const char* added = Other(ch);
    while (added != nullptr && *added != 0) out(static_cast<std::uint8_t>(*added++));
  }

  void Forget();
  // Whether a scrolling region was set since the last call.
  bool TakeScrollRegion();
  int Column() const { return column_; }  // 1 to 80, 0 while unknown

 private:
  static constexpr int kUnknown = 0;
  enum class State : std::uint8_t { Ground, Escape, EscapeIntermediate, Csi };

  // Controls and escape sequences; returns the bytes to add, or nullptr.
  const char* Other(std::uint8_t ch);
  const char* Control(std::uint8_t ch);
  const char* Escape(std::uint8_t ch);
  const char* CsiByte(std::uint8_t ch);
  const char* CsiFinal(std::uint8_t ch);
  // Sets the column the BBS terminal would stop at; `wanted` beyond 80 takes a wider
  // terminal past it, which the added bytes bring back.
  const char* MoveTo(int wanted);

  State state_ = State::Ground;
  int column_ = kUnknown;
  int saved_ = kUnknown;
  bool scrollRegionSet_ = false;
  bool ignoredSequence_ = false;  // private or with intermediates: moves nothing we track
  int paramIndex_ = 0;
  int params_[2] = {0, 0};  // the first two parameters, 0 when not given
};

std::unique_ptr<PortDriver> MakeXtermLink(std::unique_ptr<PortDriver> link);

}  // namespace tolven::platform::port
