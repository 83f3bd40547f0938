// The local ANSI renderer: the last stage of the output device. It sees exactly the bytes that
// were just sent to the caller, writes ordinary bytes with the console writer (LocalOut) and
// carries out ANSI escape sequences on the local screen.
//
// Model: ESC enters a sequence (from any state). Inside it, "[" clears the parameters, digits
// build parameter[count], ";" moves to the next parameter, and any other byte ends the
// sequence (acting first when it is one of the finals below). A parameter that would pass 255
// ends the sequence with the digit dropped, so the rest shows as text. Cursor positions are
// 1-based and counted in the console's current window; a move that would leave the window
// does nothing.
#include <algorithm>
#include <array>

#include "platform/console/console.h"
#include "runtime/output/emulation.h"
#include "runtime/output/render.h"
#include "util/byte_scan.h"

namespace tolven::output {

util::ModuleState<AnsiRendererState> AnsiRenderer;

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kMaxParams = 100;

// What a byte does inside an escape sequence.
enum class SequenceAction : std::uint8_t {
  Drop,  // ends the sequence, nothing happens
  Open,  // "["
  Digit,
  Separator,       // ";"
  CursorPosition,  // CUP: ESC [ row ; col H  (also f)
  CursorUp,        // CUU: ESC [ n A
  CursorDown,      // CUD: ESC [ n B
  CursorForward,   // CUF: ESC [ n C
  CursorBack,      // CUB: ESC [ n D
  EraseDisplay,    // ED:  ESC [ 2 J
  EraseLine,       // EL:  ESC [ K
  InsertLines,     // IL:  ESC [ n L
  DeleteLines,     // DL:  ESC [ n M
  SetAttributes,   // SGR: ESC [ p ; ... m
  SaveCursor,      // ESC [ s
  RestoreCursor,   // ESC [ u
};

constexpr std::array<SequenceAction, 256> MakeSequenceActions() {
  std::array<SequenceAction, 256> t{};
  t['['] = SequenceAction::Open;
  for (std::size_t d = '0'; d <= '9'; ++d) t[d] = SequenceAction::Digit;
  t[';'] = SequenceAction::Separator;
  t['H'] = SequenceAction::CursorPosition;
  t['f'] = SequenceAction::CursorPosition;
  t['A'] = SequenceAction::CursorUp;
  t['B'] = SequenceAction::CursorDown;
  t['C'] = SequenceAction::CursorForward;
  t['D'] = SequenceAction::CursorBack;
  t['J'] = SequenceAction::EraseDisplay;
  t['K'] = SequenceAction::EraseLine;
  t['L'] = SequenceAction::InsertLines;
  t['M'] = SequenceAction::DeleteLines;
  t['m'] = SequenceAction::SetAttributes;
  t['s'] = SequenceAction::SaveCursor;
  t['u'] = SequenceAction::RestoreCursor;
  return t;
}
constexpr auto kSequenceActions = MakeSequenceActions();

// One SGR parameter: CurrentAttr := (CurrentAttr AND keep) OR set; with fromSent, the
// foreground and intensity of SentAttr (the attribute before the sequence) come back.
struct AttributeOp {
  std::uint8_t keep = 0xFF;
  std::uint8_t set = 0;
  bool fromSent = false;
};

constexpr std::array<AttributeOp, 256> MakeAttributeOps() {
  std::array<AttributeOp, 256> t{};
  t[0] = {0x00, 0x07};         // reset
  t[1] = {0xFF, 0x08};         // bold: intensity on
  t[2] = {0xF7, 0x00};         // faint: intensity off
  t[22] = {0xF7, 0x00};        // normal intensity
  t[4] = {0x70, 0x01};         // underline: blue; intensity and blink off
  t[5] = {0xFF, 0x80};         // blink on
  t[7] = {0x00, 0x70};         // reverse: black on white
  t[8] = {0x00, 0x00};         // concealed: black on black
  t[24] = {0x70, 0x07};        // underline off: foreground 7
  t[25] = {0x70, 0x00, true};  // blink off, foreground and intensity as before
  t[27] = {0x00, 0x07};        // reverse off
  for (std::size_t i = 0; i < 8; ++i) {
    t[30 + i] = {0xF8, kAnsiColourOrder[i]};
    t[40 + i] = {0x8F, static_cast<std::uint8_t>(kAnsiColourOrder[i] << 4)};
  }
  return t;
}
constexpr auto kAttributeOps = MakeAttributeOps();

// The bytes the console writer acts on rather than shows, and ESC.
constexpr std::array<bool, 256> MakeWriterControls() {
  std::array<bool, 256> t{};
  for (const std::size_t b : {0x07u, 0x08u, 0x0Au, 0x0Du, 0x1Bu}) t[b] = true;
  return t;
}
constexpr auto kWriterControls = MakeWriterControls();

// Where the run of bytes from `i` that the console writer shows ends: at the first writer
// control or ESC, all of them below 20h.
std::size_t ShownRunEnd(std::string_view text, std::size_t i) {
  for (;; ++i) {
    i = util::FindByteBelowOr(text, i, 0x20, 0x00);
    if (i >= text.size() || kWriterControls[static_cast<std::uint8_t>(text[i])]) return i;
  }
}

// Bytes that do not push the line right in insert mode.
constexpr bool KeepsLineInInsertMode(std::uint8_t ch) {
  return ch == 0x07 || ch == 0x08 || ch == 0x09 || ch == 0x0A || ch == 0x0D || ch == kEsc;
}

AnsiRendererState& R = AnsiRenderer;

int Param(int i) { return i <= R.ParamCount && i <= kMaxParams ? R.AnsiParams[static_cast<std::size_t>(i)] : 0; }
// Parameter 1, or 1 when no parameter was given at all.
int CountParam() { return R.ParamCount == 0 ? 1 : R.AnsiParams[1]; }

void MoveWithinWindow(int x, int y) {
  platform::GotoXY(x, y);  // a position outside the window is ignored
}

void SetAttributes() {
  const std::uint8_t before = Emulation.SentAttr;
  std::uint8_t attr = platform::Screen.TextAttr;
  const int count = std::min<int>(R.ParamCount, kMaxParams);
  if (count == 0) {
    attr = 0x07;
  } else {
    for (int i = 1; i <= count; ++i) {
      const AttributeOp& op = kAttributeOps[R.AnsiParams[static_cast<std::size_t>(i)]];
      attr = static_cast<std::uint8_t>((attr & op.keep) | op.set);
      if (op.fromSent) attr = static_cast<std::uint8_t>(attr | (before & 0x0F));
    }
  }
  platform::SetTextAttr(attr);
  Emulation.SentAttr = attr;
}

void Finish(SequenceAction action) {
  R.Phase = AnsiPhase::Ground;
  if (action == SequenceAction::SetAttributes) {  // the most frequent by far, and no cursor needed
    SetAttributes();
    return;
  }
  const int x = platform::WhereX();
  const int y = platform::WhereY();
  switch (action) {
    case SequenceAction::CursorPosition: MoveWithinWindow(std::max(Param(2), 1), std::max(Param(1), 1)); break;
    case SequenceAction::CursorUp:
      if (CountParam() < y) MoveWithinWindow(x, y - CountParam());
      break;
    case SequenceAction::CursorDown: MoveWithinWindow(x, y + CountParam()); break;
    case SequenceAction::CursorForward: MoveWithinWindow(x + CountParam(), y); break;
    case SequenceAction::CursorBack:
      if (CountParam() < x) MoveWithinWindow(x - CountParam(), y);
      break;
    case SequenceAction::EraseDisplay:
      if (Param(1) == 2) platform::ClrScr();
      break;
    case SequenceAction::EraseLine: platform::ClrEol(); break;
    case SequenceAction::InsertLines:
      for (int i = 0; i < CountParam(); ++i) platform::InsLine();
      break;
    case SequenceAction::DeleteLines:
      for (int i = 0; i < CountParam(); ++i) platform::DelLine();
      break;
    case SequenceAction::SaveCursor:
      R.SavedColumn = static_cast<std::uint8_t>(x);
      R.SavedRow = static_cast<std::uint8_t>(y);
      break;
    case SequenceAction::RestoreCursor: MoveWithinWindow(R.SavedColumn, R.SavedRow); break;
    default: break;
  }
}

void SequenceByte(std::uint8_t ch) {
  const SequenceAction action = kSequenceActions[ch];
  switch (action) {
    // A parameter is cleared when the sequence reaches it; none beyond ParamCount is read.
    case SequenceAction::Open: R.ParamCount = 0; return;
    case SequenceAction::Digit: {
      if (R.ParamCount == 0) {
        R.ParamCount = 1;
        R.AnsiParams[1] = 0;
      }
      // Parameters past the hundredth are read but not kept.
      if (R.ParamCount > kMaxParams) return;
      std::uint8_t& p = R.AnsiParams[R.ParamCount];
      const int d = ch - '0';
      if (p < 25 || (p == 25 && d < 6)) {
        p = static_cast<std::uint8_t>(p * 10 + d);
      } else {
        R.Phase = AnsiPhase::Ground;
      }
      return;
    }
    case SequenceAction::Separator:
      if (R.ParamCount == 0) {
        R.ParamCount = 1;
        R.AnsiParams[1] = 0;
      }
      if (R.ParamCount <= kMaxParams) ++R.ParamCount;
      if (R.ParamCount <= kMaxParams) R.AnsiParams[R.ParamCount] = 0;
      return;
    default: Finish(action); return;
  }
}

// Runs the sequence on over the bytes from `i` that only gather parameters ("[", digits,
// ";"), as SequenceByte takes them, with the count held locally; returns where the first
// other byte stands, or the byte after a parameter that overflowed and ended the sequence.
std::size_t GatherParameters(std::string_view text, std::size_t i) {
  AnsiRendererState& r = AnsiRenderer;
  std::uint8_t count = r.ParamCount;
  for (; i < text.size(); ++i) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    const SequenceAction action = kSequenceActions[ch];
    if (action == SequenceAction::Digit) {
      if (count == 0) {
        count = 1;
        r.AnsiParams[1] = 0;
      }
      if (count > kMaxParams) continue;
      std::uint8_t& p = r.AnsiParams[count];
      const int next = p * 10 + (ch - '0');
      if (next <= 255) {
        p = static_cast<std::uint8_t>(next);
        continue;
      }
      r.ParamCount = count;
      r.Phase = AnsiPhase::Ground;
      return i + 1;
    }
    if (action == SequenceAction::Separator) {
      if (count == 0) {
        count = 1;
        r.AnsiParams[1] = 0;
      }
      if (count <= kMaxParams) ++count;
      if (count <= kMaxParams) r.AnsiParams[count] = 0;
      continue;
    }
    if (action != SequenceAction::Open) break;
    count = 0;
  }
  r.ParamCount = count;
  return i;
}

void GroundByte(std::uint8_t ch) {
  if (Avatar.InsertMode && !KeepsLineInInsertMode(ch)) platform::InsertCellAtCursor();
  platform::WriteChar(ch);
}

}  // namespace

void RenderLocalChar(std::uint8_t ch) {
  if (ch == kEsc) {
    R.Phase = AnsiPhase::Sequence;
    return;
  }
  if (R.Phase == AnsiPhase::Sequence) {
    SequenceByte(ch);
  } else {
    GroundByte(ch);
  }
}

void RenderLocalText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (R.Phase == AnsiPhase::Sequence) {
      i = GatherParameters(text, i);
      if (i < text.size() && R.Phase == AnsiPhase::Sequence) RenderLocalChar(static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    if (!Avatar.InsertMode) {
      const std::size_t end = ShownRunEnd(text, i);
      if (end > i) {
        platform::WriteShownText(text.substr(i, end - i));
        i = end;
        continue;
      }
    }
    RenderLocalChar(static_cast<std::uint8_t>(text[i++]));
  }
}

}  // namespace tolven::output
