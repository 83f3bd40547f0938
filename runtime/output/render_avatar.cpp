// The AVATAR recogniser: the first stage of the output device. It gathers AVATAR commands
// (form feed 0Ch, repeat 19h ch n, and the 16h commands), carries each complete command out on
// the local screen and sends it to the caller; every other byte passes through unchanged.
//
// Model: a command is complete when the buffer holds the length the table gives for it; the
// pattern repeat 16h 19h n p1..pn count is complete at n + 4 bytes. Cursor positions are
// 1-based and counted in the console's current window; a move outside the window does
// nothing. Area commands write straight into the screen cells.
#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "runtime/output/emulation.h"
#include "runtime/output/render.h"

namespace tolven::output {

util::ModuleState<AvatarState> Avatar;

namespace {

constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kCommand = 0x16;      // AVT/0 command lead-in (Ctrl-V)
constexpr std::uint8_t kRepeat = 0x19;       // RLE: 19h ch n (Ctrl-Y)
constexpr std::size_t kPatternOverhead = 4;  // 16h 19h n ... count

enum class AvatarCommand : std::uint8_t {
  None,           // 16h followed by this byte starts no command
  SetAttribute,   // 16 01 a
  Blink,          // 16 02
  Up,             // 16 03
  Down,           // 16 04
  Left,           // 16 05
  Right,          // 16 06
  ClearToEol,     // 16 07
  Locate,         // 16 08 row col
  InsertOn,       // 16 09
  ScrollUp,       // 16 0A n top left bottom right
  ScrollDown,     // 16 0B n top left bottom right
  ClearArea,      // 16 0C a rows cols
  FillArea,       // 16 0D a ch rows cols
  DeleteChar,     // 16 0E
  RepeatPattern,  // 16 19 n p1 .. pn count
};

struct CommandShape {
  AvatarCommand command = AvatarCommand::None;
  std::uint8_t length = 0;  // complete at this many bytes, lead-in included
};

constexpr std::array<CommandShape, 256> MakeCommands() {
  std::array<CommandShape, 256> t{};
  t[0x01] = {AvatarCommand::SetAttribute, 3};
  t[0x02] = {AvatarCommand::Blink, 2};
  t[0x03] = {AvatarCommand::Up, 2};
  t[0x04] = {AvatarCommand::Down, 2};
  t[0x05] = {AvatarCommand::Left, 2};
  t[0x06] = {AvatarCommand::Right, 2};
  t[0x07] = {AvatarCommand::ClearToEol, 2};
  t[0x08] = {AvatarCommand::Locate, 4};
  t[0x09] = {AvatarCommand::InsertOn, 2};
  t[0x0A] = {AvatarCommand::ScrollUp, 7};
  t[0x0B] = {AvatarCommand::ScrollDown, 7};
  t[0x0C] = {AvatarCommand::ClearArea, 5};
  t[0x0D] = {AvatarCommand::FillArea, 6};
  t[0x0E] = {AvatarCommand::DeleteChar, 2};
  t[0x19] = {AvatarCommand::RepeatPattern, 0};  // length from its count byte
  return t;
}
constexpr auto kCommands = MakeCommands();

std::uint8_t At(std::size_t i) { return Avatar.AvatarBuffer.byte(i); }

void GotoInWindow(int x, int y) { platform::GotoXY(x, y); }

void SetBothAttributes(std::uint8_t a) {
  platform::SetTextAttr(a);
  Emulation.SentAttr = a;
}

// Scrolls the rectangle (left, top)-(right, bottom) up or down by n lines with the console's
// window, then puts the previous window and cursor back.
void ScrollArea(bool up) {
  const int n = At(2);
  const int rows = Sink().StatusLineShown() ? 23 : 25;
  auto edge = [](int v, int limit) { return std::clamp(v == 0 ? 1 : v, 1, limit); };
  const int top = edge(At(3), rows);
  const int left = edge(At(4), platform::kScreenColumns);
  const int bottom = edge(At(5), rows);
  const int right = edge(At(6), platform::kScreenColumns);
  if (left > right || top > bottom) return;  // not a window: nothing to scroll

  const platform::WindowAndCursor saved = platform::SaveWindowAndCursor();
  platform::Window(left, top, right, bottom);
  if (n == 0) platform::ClrScr();
  platform::GotoXY(1, up ? bottom - top + 1 : 1);
  for (int i = 0; i < n; ++i) {
    if (up) {
      platform::WriteChar('\r');
      platform::WriteChar('\n');
    } else {
      platform::InsLine();
    }
  }
  platform::RestoreWindowAndCursor(saved);
}

// Fills rows x cols cells from the cursor with ch in attribute a, straight into the cells.
void FillArea(std::uint8_t a, std::uint8_t ch, int rows, int cols) {
  SetBothAttributes(a);
  const int column = platform::Screen.cursorColumn;
  const int row = platform::Screen.cursorRow;
  if (column + cols > platform::kScreenColumns + 1) cols = platform::kScreenColumns - column;
  if (Sink().StatusLineShown()) {
    if (row + rows > 24) rows = 23 - row;
  } else {
    if (row + rows > 26) rows = 25 - row;
  }
  platform::FillCells(column, row, cols, rows, {ch, Emulation.SentAttr});
}

void RepeatPattern() {
  const util::Text pattern(Avatar.AvatarBuffer.substr(3, At(2)));
  std::uint8_t count = At(3 + At(2));
  if (Avatar.PatternDepth >= kMaxPatternDepth) count = std::min<std::uint8_t>(count, 1);
  Avatar.AvatarBuffer.clear();
  struct Nesting {
    Nesting() { ++Avatar.PatternDepth; }
    ~Nesting() { --Avatar.PatternDepth; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;
  } nesting;
  for (int i = 0; i < count; ++i) Sink().WriteThrough(pattern);
}

void Carry(AvatarCommand command) {
  const int x = platform::WhereX();
  const int y = platform::WhereY();
  if (command != AvatarCommand::RepeatPattern) Avatar.InsertMode = false;
  switch (command) {
    case AvatarCommand::SetAttribute: SetBothAttributes(At(2) & 0x7F); break;
    case AvatarCommand::Blink: SetBothAttributes(static_cast<std::uint8_t>(platform::Screen.TextAttr | 0x80)); break;
    case AvatarCommand::Up: GotoInWindow(x, y - 1); break;
    case AvatarCommand::Down: GotoInWindow(x, y + 1); break;
    case AvatarCommand::Left: GotoInWindow(x - 1, y); break;
    case AvatarCommand::Right: GotoInWindow(x + 1, y); break;
    case AvatarCommand::ClearToEol: platform::ClrEol(); break;
    case AvatarCommand::Locate: GotoInWindow(At(3), At(2)); break;
    case AvatarCommand::InsertOn: Avatar.InsertMode = true; break;
    case AvatarCommand::ScrollUp: ScrollArea(true); break;
    case AvatarCommand::ScrollDown: ScrollArea(false); break;
    case AvatarCommand::ClearArea: FillArea(At(2) & 0x7F, ' ', At(3), At(4)); break;
    case AvatarCommand::FillArea: FillArea(At(2), At(3), At(4), At(5)); break;
    case AvatarCommand::DeleteChar: platform::DeleteCellAtCursor(Emulation.SentAttr); break;
    case AvatarCommand::RepeatPattern: RepeatPattern(); break;
    case AvatarCommand::None: break;
  }
}

void FormFeed() {
  Sink().SendToCaller("\x16\x01\x03");
  SetBothAttributes(0x03);
  platform::ClrScr();
  Avatar.InsertMode = false;
}

void RepeatLocally() {
  const std::uint8_t ch = At(1);
  for (int i = 0; i < At(2); ++i) platform::WriteChar(ch);
}

// Sends the finished command (whatever is left of it) and empties the buffer.
util::Text Complete() {
  Sink().SendToCaller(Avatar.AvatarBuffer);
  Avatar.AvatarBuffer.clear();
  return {};
}

}  // namespace

bool AvatarIdle() { return Avatar.AvatarBuffer.empty(); }

bool AvatarPassesUnchanged(std::uint8_t ch) { return ch != kFormFeed && ch != kCommand && ch != kRepeat; }

util::Text AvatarPrepass(std::uint8_t ch) {
  util::Text& buffer = Avatar.AvatarBuffer;
  if (buffer.empty() && AvatarPassesUnchanged(ch)) {
    return util::Text(std::string_view(reinterpret_cast<const char*>(&ch), 1));
  }
  buffer.push_back(static_cast<char>(ch));
  const std::uint8_t lead = At(0);
  if (lead == kFormFeed) {
    FormFeed();
    return Complete();
  }
  if (lead == kRepeat) {
    if (buffer.size() < 3) return {};
    RepeatLocally();
    return Complete();
  }
  if (buffer.size() < 2) return {};
  const CommandShape shape = kCommands[At(1)];
  if (shape.command == AvatarCommand::None) {
    util::Text text = buffer;
    buffer.clear();
    return text;
  }
  if (shape.command == AvatarCommand::RepeatPattern) {
    if (buffer.size() < 3) return {};
    const std::size_t length = At(2) + kPatternOverhead;
    if (length > util::Text::capacity()) {
      // The pattern cannot fit the command buffer: the bytes go on as text.
      util::Text text = buffer;
      buffer.clear();
      return text;
    }
    if (buffer.size() < length) return {};
  } else if (buffer.size() < shape.length) {
    return {};
  }
  Carry(shape.command);
  return Complete();
}

}  // namespace tolven::output
