#include "platform/ports/port_xterm.h"

#include <algorithm>
#include <cstdio>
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

void XtermCursor::ColourParameter(ColourSet& colours, int value) {
  if (value == 0) {
    colours = {};
  } else if (value == 1) {
    colours.bold = true;
  } else if (value == 22) {
    colours.bold = false;
  } else if (value == 5) {
    colours.blink = true;
  } else if (value == 25) {
    colours.blink = false;
  } else if (value >= 30 && value <= 37) {
    colours.foreground = value - 30;
  } else if (value == 39) {
    colours.foreground = -1;
  } else if (value >= 40 && value <= 47) {
    colours.background = value - 40;
  } else if (value == 49) {
    colours.background = -1;
  }
}

std::string_view XtermCursor::Colours(const std::uint8_t* parameters, const std::uint8_t* end) {
  int value = 0;
  for (const std::uint8_t* p = parameters; p < end; ++p) {
    if (*p == ';') {
      ColourParameter(colours_, value);
      value = 0;
    } else {
      value = std::min(value * 10 + (*p - '0'), kParamLimit);
    }
  }
  ColourParameter(colours_, value);
  return ExplicitColours();
}

std::string_view XtermCursor::ExplicitColours() {
  const bool foreground = colours_.foreground < 0, background = colours_.background < 0;
  if (!foreground && !background) return {};
  if (foreground) colours_.foreground = 7;
  if (background) colours_.background = 0;
  if (foreground && background) return "\x1b[37;40m";
  return foreground ? "\x1b[37m" : "\x1b[40m";
}

std::string_view XtermCursor::ColourState() {
  ColourSet wanted = colours_;
  if (wanted.foreground < 0) wanted.foreground = 7;
  if (wanted.background < 0) wanted.background = 0;
  colours_ = wanted;
  const int n = std::snprintf(colourText_, sizeof colourText_, "\x1b[0%s%s;3%d;4%dm", wanted.bold ? ";1" : "",
                              wanted.blink ? ";5" : "", wanted.foreground, wanted.background);
  return {colourText_, static_cast<std::size_t>(n)};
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
      sequenceColours_ = colours_;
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
    case 'm': colours_ = sequenceColours_; return ExplicitColours();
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
    // somewhere unknown, and the terminal's colours at their defaults.
    cursor_.Forget();
    coloursDue_ = true;
    return link_->Initialize();
  }
  // The terminal gets its whole height back and its attributes reset for whatever runs on it
  // next; saving and restoring keeps the cursor where the door left it.
  void Deinitialize() override {
    if (cursor_.TakeScrollRegion()) {
      const std::string_view wholeHeight =
          "\x1b"
          "7\x1b[r\x1b"
          "8";
      Send(wholeHeight);
    }
    if (sentSinceOpen_) Send("\x1b[0m");
    sentSinceOpen_ = false;
    coloursDue_ = true;
    link_->Deinitialize();
  }
  std::uint16_t Status() override { return link_->Status(); }
  void Transmit(std::uint8_t ch) override { TransmitRun({&ch, 1}); }

  // The run goes on in runs, with what the cursor adds between them.
  void TransmitRun(std::span<const std::uint8_t> bytes) override {
    if (bytes.empty()) return;
    if (coloursDue_) {
      coloursDue_ = false;
      Send(cursor_.ColourState());
    }
    sentSinceOpen_ = true;
    cursor_.Feed(bytes, [this](const std::uint8_t* run, std::size_t n) {
      if (n > 0) link_->TransmitRun(std::span<const std::uint8_t>(run, n));
    });
  }
  void WriteOut() override { link_->WriteOut(); }
  std::uint8_t Receive() override { return link_->Receive(); }
  // The colours of what was purged may or may not have reached the terminal.
  void PurgeOutput() override {
    link_->PurgeOutput();
    cursor_.Forget();
    coloursDue_ = true;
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
  void Send(std::string_view bytes) {
    link_->TransmitRun({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }

  std::unique_ptr<PortDriver> link_;
  XtermCursor cursor_;
  bool coloursDue_ = true;      // the terminal's colours are to be set before the next byte
  bool sentSinceOpen_ = false;  // something went out since the port was opened
};

}  // namespace

std::unique_ptr<PortDriver> MakeXtermLink(std::unique_ptr<PortDriver> link) {
  return std::make_unique<XtermLink>(std::move(link));
}

}  // namespace tolven::platform::port
