#include "platform/ports/port_xterm.h"

#include <algorithm>
#include <string_view>

namespace tolven::platform::port {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kParamLimit = 9999;

// After a clear: scrolling confined to the BBS terminal's 25 lines (a no-op on a terminal of
// 25 lines), and the cursor home.
constexpr const char* kAfterClear = "\x1b[1;25r\x1b[H";
constexpr const char* kClearAfterFormFeed = "\x1b[2J\x1b[1;25r\x1b[H";
constexpr const char* kBackToColumn80 = "\r\x1b[79C";

}  // namespace

bool XtermCursor::TakeScrollRegion() {
  const bool set = scrollRegionSet_;
  scrollRegionSet_ = false;
  return set;
}

void XtermCursor::Forget() {
  state_ = State::Ground;
  column_ = kUnknown;
  saved_ = kUnknown;
}

const char* XtermCursor::Other(std::uint8_t ch) {
  switch (state_) {
    case State::Ground:
      return Control(ch);
    case State::Escape:
      return Escape(ch);
    case State::EscapeIntermediate:
      if (ch == kEsc) {
        state_ = State::Escape;
      } else if (ch < 0x20 || ch > 0x2F) {
        state_ = State::Ground;
      }
      return nullptr;
    case State::Csi:
      return CsiByte(ch);
  }
  return nullptr;
}

// C0 controls; the ones not named here move nothing on an xterm-class terminal.
const char* XtermCursor::Control(std::uint8_t ch) {
  switch (ch) {
    case '\r':
      column_ = 1;
      return nullptr;
    case '\b':
      if (column_ > 1) --column_;
      return nullptr;
    case '\t':
      if (column_ == kUnknown) return nullptr;
      return MoveTo((column_ - 1) / 8 * 8 + 9);
    case '\f':
      column_ = 1;
      scrollRegionSet_ = true;
      return kClearAfterFormFeed;
    case kEsc:
      state_ = State::Escape;
      return nullptr;
    default:
      return nullptr;
  }
}

const char* XtermCursor::Escape(std::uint8_t ch) {
  state_ = State::Ground;
  switch (ch) {
    case '[':
      state_ = State::Csi;
      ignoredSequence_ = false;
      paramIndex_ = 0;
      params_[0] = params_[1] = 0;
      break;
    case '7':
      saved_ = column_;
      break;
    case '8':
      column_ = saved_;
      break;
    case 'c':  // reset: the cursor goes home
    case 'E':  // next line
      column_ = 1;
      break;
    case kEsc:
      state_ = State::Escape;
      break;
    default:
      if (ch >= 0x20 && ch <= 0x2F) state_ = State::EscapeIntermediate;
      break;
  }
  return nullptr;
}

const char* XtermCursor::CsiByte(std::uint8_t ch) {
  if (ch >= '0' && ch <= '9') {
    if (paramIndex_ < 2) params_[paramIndex_] = std::min(params_[paramIndex_] * 10 + (ch - '0'), kParamLimit);
  } else if (ch == ';') {
    if (paramIndex_ < 2) ++paramIndex_;
  } else if ((ch >= 0x3C && ch <= 0x3F) || (ch >= 0x20 && ch <= 0x2F)) {
    ignoredSequence_ = true;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    state_ = State::Ground;
    if (!ignoredSequence_) return CsiFinal(ch);
  } else if (ch < 0x20) {
    // A control inside a sequence acts at once; ESC starts a new sequence.
    return Control(ch);
  } else if (ch != 0x7F) {
    state_ = State::Ground;
  }
  return nullptr;
}

const char* XtermCursor::CsiFinal(std::uint8_t ch) {
  const int count = std::max(params_[0], 1);
  switch (ch) {
    case 'H':
    case 'f':
      return MoveTo(std::max(params_[1], 1));
    case 'G':
    case '`':
      return MoveTo(count);
    case 'C':
      return column_ == kUnknown ? nullptr : MoveTo(column_ + count);
    case 'D':
      if (column_ != kUnknown) column_ = std::max(column_ - count, 1);
      return nullptr;
    case 'E':
    case 'F':
    case 'L':  // inserting and deleting lines also return the cursor to column 1
    case 'M':
      column_ = 1;
      return nullptr;
    case 'J':
      if (params_[0] != 2) return nullptr;
      column_ = 1;
      scrollRegionSet_ = true;
      return kAfterClear;
    case 'r':  // setting the scrolling region homes the cursor
      column_ = 1;
      return nullptr;
    case 's':
      saved_ = column_;
      return nullptr;
    case 'u':
      column_ = saved_;
      return nullptr;
    default:
      return nullptr;
  }
}

const char* XtermCursor::MoveTo(int wanted) {
  if (wanted <= kColumns) {
    column_ = wanted;
    return nullptr;
  }
  column_ = kColumns;
  return kBackToColumn80;
}

namespace {

class XtermLink final : public PortDriver {
 public:
  explicit XtermLink(std::unique_ptr<PortDriver> link) : link_(std::move(link)) {}

  std::uint16_t Initialize() override {
    // Whatever ran on the link before (the board, an external program) left the cursor
    // somewhere unknown.
    cursor_.Forget();
    return link_->Initialize();
  }
  // The terminal gets its whole height back for whatever runs on it next; saving and
  // restoring keeps the cursor where the door left it.
  void Deinitialize() override {
    if (cursor_.TakeScrollRegion()) {
      for (const char ch : std::string_view("\x1b" "7\x1b[r\x1b" "8")) link_->Transmit(static_cast<std::uint8_t>(ch));
    }
    link_->Deinitialize();
  }
  std::uint16_t Status() override { return link_->Status(); }
  void Transmit(std::uint8_t ch) override {
    cursor_.Feed(ch, [this](std::uint8_t b) { link_->Transmit(b); });
  }
  std::uint8_t Receive() override { return link_->Receive(); }
  void PurgeOutput() override {
    link_->PurgeOutput();
    cursor_.Forget();
  }
  void SetDtr(bool raise) override { link_->SetDtr(raise); }
  void SetBreak(bool on) override { link_->SetBreak(on); }
  int CallerFd() const override { return link_->CallerFd(); }
  bool XtermCaller() const override { return true; }
  std::string InheritedLink() const override {
    std::string inner = link_->InheritedLink();
    return inner.empty() ? inner : inner + ",xterm";
  }

 private:
  std::unique_ptr<PortDriver> link_;
  XtermCursor cursor_;
};

}  // namespace

std::unique_ptr<PortDriver> MakeXtermLink(std::unique_ptr<PortDriver> link) {
  return std::make_unique<XtermLink>(std::move(link));
}

}  // namespace tolven::platform::port
