// The remote emulations: each operation acts on the local screen and sends the caller what
// his emulation needs to show the same (AVATAR, else ANSI, else plain text). The local cursor
// (1-based, in the current window, which always begins at column 1, row 1) and CurrentAttr
// are the reference; SentAttr remembers what the caller's terminal uses.
#include "runtime/output/emulation.h"

#include <algorithm>
#include <string>

#include "platform/console/console.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "util/text.h"

namespace tolven::output {

util::ModuleState<EmulationState> Emulation;

namespace {

enum class Kind { Avatar, Ansi, Plain };

Kind CallerKind() {
  if (state::Drop.AvatarMode) return Kind::Avatar;
  if (state::Drop.AnsiMode) return Kind::Ansi;
  return Kind::Plain;
}

bool Started() { return state::Door.DoorStarted; }
std::uint8_t CurrentAttr() { return platform::Screen.TextAttr; }

// The direct AVATAR sends share this function so that the InsertMode flag is dropped with each
// command.
void SendAvatar(std::string_view bytes) {
  Avatar.InsertMode = false;
  serial::SendString(bytes);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// SGR: ESC [ params m, sending only the parts that differ (or resetting first when
// intensity or blink has to be switched off).
std::string AnsiAttributeSequence(std::uint8_t from, std::uint8_t to) {
  const int fg = kAnsiColourOrder[to & 0x07];
  const int bg = kAnsiColourOrder[(to >> 4) & 0x07];
  bool sendFg = (from & 0x07) != (to & 0x07);
  bool sendBg = (from & 0x70) != (to & 0x70);
  bool sendBold = ((from ^ to) & 0x08) != 0;
  bool sendBlink = ((from ^ to) & 0x80) != 0;
  std::string params;
  if ((sendBold && !(to & 0x08)) || (sendBlink && !(to & 0x80))) {
    params = "0;";
    sendFg = fg != 7;
    sendBg = bg != 0;
    sendBold = (to & 0x08) != 0;
    sendBlink = (to & 0x80) != 0;
  }
  if (sendBold) params += "1;";
  if (sendBlink) params += "5;";
  if (sendFg) {
    params += '3';
    AppendNumber(params, fg);
    params += ';';
  }
  if (sendBg) {
    params += '4';
    AppendNumber(params, bg);
    params += ';';
  }
  if (!params.empty()) params.pop_back();
  return "\x1b[" + params + "m";
}

void SendIfColourCaller() {
  if (Started() && CallerKind() != Kind::Plain) SendAttribute();
}

std::string AnsiCursorSequence(int x, int y, int column, int row) {
  // The parts are appended: GCC 12 at -O3 takes `";" + std::to_string(x)` for an overlapping
  // copy (-Wrestrict).
  auto csi = [](const auto&... parts) {
    std::string sequence = "\x1b[";
    (sequence += ... += parts);
    return sequence;
  };
  std::string best = csi(std::to_string(y), ";", std::to_string(x), "H");  // CUP
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (x == 1) consider(csi(std::to_string(y), "H"));
  if (y == 1) consider(csi(";", std::to_string(x), "H"));
  if (x == 1 && y == 1) consider(csi("H"));
  if (x == column) {
    const int d = y - row;
    consider(csi(std::to_string(d < 0 ? -d : d), d < 0 ? "A" : "B"));  // CUU / CUD
  }
  if (y == row) {
    const int e = x - column;
    consider(csi(std::to_string(e < 0 ? -e : e), e < 0 ? "D" : "C"));  // CUB / CUF
  }
  return best;
}

std::string AvatarCursorSequence(int x, int y, int column, int row) {
  if (x == column && y == row + 1) return "\x16\x04";
  if (x == column && y == row - 1) return "\x16\x03";
  if (y == row && x == column + 1) return "\x16\x06";
  if (y == row && x == column - 1) return "\x16\x05";
  // The general form costs four bytes, against two for a single step, and takes the row before the
  // column.
  return std::string{'\x16', '\x08', static_cast<char>(y), static_cast<char>(x)};
}

// A plain caller's cursor is moved with line ends, blanks and backspaces written through the
// device (so both screens follow); it never moves up.
void MovePlainCursor(int x, int y) {
  while (platform::WhereY() < y) {
    const int before = platform::WhereY();
    Sink().WriteThrough("\r\n");
    if (platform::WhereY() <= before) break;  // the window scrolled: no row further down
  }
  if (platform::WhereX() < x)
    Sink().WriteThrough(util::RepeatChar(' ', static_cast<std::uint8_t>(x - platform::WhereX())));
  if (platform::WhereX() > x)
    Sink().WriteThrough(util::RepeatChar('\b', static_cast<std::uint8_t>(platform::WhereX() - x)));
}

}  // namespace

bool StatusLineShown() {
  const std::uint8_t page = state::Drop.exitInfo.get(state::ExitInfo::statusPage);
  return page >= 1 && page <= 9;
}

bool CallerPlacesCursor() { return Started() && CallerKind() != Kind::Plain; }

int UsableRows() { return StatusLineShown() ? 23 : 25; }

void SendAttribute() {
  const std::uint8_t current = CurrentAttr();
  // Colour changes made locally cost the caller nothing until they differ from what his terminal
  // already uses.
  if (current == Emulation.SentAttr) return;
  switch (CallerKind()) {
    case Kind::Avatar:
      // Blink can be added on its own, as from 0x0E to 0x8E, but switching it off takes the full
      // attribute command, which carries the low seven bits.
      if ((current & 0x7F) == (Emulation.SentAttr & 0x7F) && (current & 0x80)) {
        SendAvatar("\x16\x02");
      } else {
        std::string bytes{'\x16', '\x01', static_cast<char>(current & 0x7F)};
        if (current & 0x80) bytes += "\x16\x02";
        SendAvatar(bytes);
      }
      break;
    case Kind::Ansi: serial::SendString(AnsiAttributeSequence(Emulation.SentAttr, current)); break;
    // Nothing was sent, so SentAttr is left alone.
    case Kind::Plain: return;
  }
  Emulation.SentAttr = current;
}

void SetForeground(std::uint8_t colour) {
  platform::SetTextAttr(static_cast<std::uint8_t>((CurrentAttr() & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0)));
  SendIfColourCaller();
}

void SetBackground(std::uint8_t colour) {
  platform::SetTextAttr(static_cast<std::uint8_t>((CurrentAttr() & 0x8F) | ((colour & 0x07) << 4)));
  SendIfColourCaller();
}

void SetLowIntensity() {
  platform::SetTextAttr(CurrentAttr() & 0xF7);
  SendIfColourCaller();
}

void SetHighIntensity() {
  platform::SetTextAttr(CurrentAttr() | 0x08);
  SendIfColourCaller();
}

void MoveCursor(int x, int y) {
  // Column or row 0 (an absolute code with the argument 0) counts as 1.
  x = std::max(x, 1);
  y = std::max(y, 1);
  if (!Started()) {
    platform::GotoXY(x, y);
    return;
  }
  x = std::min(x, 80);
  // With a status page shown the limit is row 23, which keeps the caller's output off the sysop's
  // two rows.
  y = std::min(y, UsableRows());
  const int column = platform::WhereX();
  const int row = platform::WhereY();
  if (x == column && y == row) return;
  switch (CallerKind()) {
    case Kind::Avatar:
      SendAvatar(AvatarCursorSequence(x, y, column, row));
      platform::GotoXY(x, y);
      break;
    case Kind::Ansi:
      serial::SendString(AnsiCursorSequence(x, y, column, row));
      platform::GotoXY(x, y);
      break;
    case Kind::Plain: MovePlainCursor(x, y); break;
  }
}

void ClearScreen() {
  if (!Started()) {
    platform::ClrScr();
    return;
  }
  Sink().WriteThrough("");
  Sink().WriteThrough("\x3A\x08\x20\x08");
  platform::SetTextAttr(0x03);
  Emulation.SentAttr = 0x03;
  platform::ClrScr();
  if (CallerKind() == Kind::Ansi) {
    serial::SendString("\x1b[0;36m\x1b[2J\x1b[H");
  } else {
    SendAvatar("\x16\x01\x03\x0C");
  }
  ShowNodeMessages();
}

void ClearToEndOfLine() {
  platform::ClrEol();
  if (!Started()) return;
  switch (CallerKind()) {
    case Kind::Avatar: SendAvatar("\x16\x07"); break;
    case Kind::Ansi: serial::SendString("\x1b[K"); break;
    case Kind::Plain:
      if (platform::WhereX() < 80)
        Sink().WriteThrough(util::RepeatChar(' ', static_cast<std::uint8_t>(80 - platform::WhereX())));
      break;
  }
}

void WriteRepeated(char ch, std::uint8_t count) {
  if (CallerKind() == Kind::Avatar && count >= 3) {
    const char command[3] = {'\x19', ch, static_cast<char>(count)};
    Sink().WriteThrough(std::string_view(command, 3));
    return;
  }
  Sink().WriteThrough(util::RepeatChar(ch, count));
}

}  // namespace tolven::output
