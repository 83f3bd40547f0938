#include "platform/ports/port_xterm.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace tolven::platform::port {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

// After a clear: scrolling confined to the BBS terminal's 25 lines (a no-op on a terminal of
// 25 lines), and the cursor home.
constexpr std::string_view kAfterClear = "\x1b[1;25r\x1b[H";
constexpr std::string_view kClearAfterFormFeed = "\x1b[2J\x1b[1;25r\x1b[H";
constexpr std::string_view kBackToColumn80 = "\r\x1b[79C";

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

std::string_view XtermCursor::Other(std::uint8_t ch) {
  switch (state_) {
    case State::Ground: return Control(ch);
    case State::Escape: return Escape(ch);
    case State::EscapeIntermediate:
      if (ch == kEsc) {
        state_ = State::Escape;
      } else if (ch < 0x20 || ch > 0x2F) {
        state_ = State::Ground;
      }
      return {};
    case State::Csi: return CsiByte(ch);
  }
  return {};
}

// C0 controls; the ones not named here move nothing on an xterm-class terminal.
std::string_view XtermCursor::Control(std::uint8_t ch) {
  switch (ch) {
    case '\r': column_ = 1; return {};
    case '\b':
      if (column_ > 1) --column_;
      return {};
    case '\t':
      if (column_ == kUnknown) return {};
      return MoveTo((column_ - 1) / 8 * 8 + 9);
    case '\f':
      column_ = 1;
      scrollRegionSet_ = true;
      return kClearAfterFormFeed;
    case kEsc: state_ = State::Escape; return {};
    default: return {};
  }
}

std::string_view XtermCursor::Escape(std::uint8_t ch) {
  state_ = State::Ground;
  switch (ch) {
    case '[':
      state_ = State::Csi;
      ignoredSequence_ = false;
      paramIndex_ = 0;
      params_[0] = params_[1] = 0;
      value_ = 0;
      break;
    case '7': saved_ = column_; break;
    case '8': column_ = saved_; break;
    case 'c':  // reset: the cursor goes home
    case 'E':  // next line
      column_ = 1;
      break;
    case kEsc: state_ = State::Escape; break;
    default:
      if (ch >= 0x20 && ch <= 0x2F) state_ = State::EscapeIntermediate;
      break;
  }
  return {};
}

std::string_view XtermCursor::CsiByte(std::uint8_t ch) {
  if ((ch >= 0x3C && ch <= 0x3F) || (ch >= 0x20 && ch <= 0x2F)) {
    ignoredSequence_ = true;
  } else if (ch >= 0x40 && ch <= 0x7E) {
    state_ = State::Ground;
    EndParameter(value_);
    if (!ignoredSequence_) return CsiFinal(ch);
  } else if (ch < 0x20) {
    // A control inside a sequence acts at once; ESC starts a new sequence.
    return Control(ch);
  } else if (ch != 0x7F) {
    state_ = State::Ground;
  }
  return {};
}

std::string_view XtermCursor::CsiFinal(std::uint8_t ch) {
  const int count = std::max(params_[0], 1);
  switch (ch) {
    case 'H':
    case 'f': return MoveTo(std::max(params_[1], 1));
    case 'G':
    case '`': return MoveTo(count);
    case 'C': return column_ == kUnknown ? std::string_view() : MoveTo(column_ + count);
    case 'D':
      if (column_ != kUnknown) column_ = std::max(column_ - count, 1);
      return {};
    case 'E':
    case 'F':
    case 'L':  // inserting and deleting lines also return the cursor to column 1
    case 'M': column_ = 1; return {};
    case 'J':
      if (params_[0] != 2) return {};
      column_ = 1;
      scrollRegionSet_ = true;
      return kAfterClear;
    case 'r':  // setting the scrolling region homes the cursor
      column_ = 1;
      return {};
    case 's': saved_ = column_; return {};
    case 'u': column_ = saved_; return {};
    default: return {};
  }
}

std::string_view XtermCursor::MoveTo(int wanted) {
  if (wanted <= kColumns) {
    column_ = wanted;
    return {};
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
      const std::string_view wholeHeight =
          "\x1b"
          "7\x1b[r\x1b"
          "8";
      link_->TransmitRun({reinterpret_cast<const std::uint8_t*>(wholeHeight.data()), wholeHeight.size()});
    }
    link_->Deinitialize();
  }
  std::uint16_t Status() override { return link_->Status(); }
  void Transmit(std::uint8_t ch) override { TransmitRun({&ch, 1}); }

  // The run goes on in runs, with what the cursor adds between them.
  void TransmitRun(std::span<const std::uint8_t> bytes) override {
    cursor_.Feed(bytes, [this](const std::uint8_t* run, std::size_t n) {
      if (n > 0) link_->TransmitRun(std::span<const std::uint8_t>(run, n));
    });
  }
  void WriteOut() override { link_->WriteOut(); }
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
