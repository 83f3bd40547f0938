/*
 * Picks cursor-position reports out of the caller's bytes one at a time and judges the terminal
 * from them. Step only says whether a byte continues a report; on false it leaves the held bytes
 * alone, and Feed in the header releases them as keys and looks at the byte afresh.
 * ReadProbeAnswers goes by position, so the reports must stand in the order of the requests.
 */
#include "platform/ports/terminal_probe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tolven::platform::port {

bool AnswerScanner::Step(std::uint8_t byte) {
  switch (state_) {
    case State::Ground: return false;
    case State::Escape:
      if (byte != '[') return false;
      Hold(byte);
      state_ = State::Csi;
      params_[0] = params_[1] = 0;
      paramIndex_ = 0;
      digits_ = false;
      return true;
    case State::Csi:
      if (byte >= '0' && byte <= '9') {
        // A digit is refused once 15 bytes are held, which keeps the sixteenth place for the one
        // ";", the only byte held here without a check of its own.
        if (held_ + 1 >= kMaxHeld) return false;
        Hold(byte);
        params_[paramIndex_] = std::min(params_[paramIndex_] * 10 + (byte - '0'), 9999);
        digits_ = true;
        return true;
      }
      if (byte == ';' && paramIndex_ == 0 && digits_) {
        Hold(byte);
        paramIndex_ = 1;
        digits_ = false;
        return true;
      }
      if (byte == 'R' && paramIndex_ == 1 && digits_ && awaited_ > 0) {
        // Setting held_ to 0 drops the report's bytes, so they never reach the caller as keys.
        answers_.push_back({params_[0], params_[1]});
        --awaited_;
        held_ = 0;
        state_ = State::Ground;
        return true;
      }
      return false;
  }
  return false;
}

namespace {

// Terminal types (as telnet clients name them) of xterm-class terminals, which speak UTF-8
// today; any other name is taken for a BBS terminal with code page 437.
bool XtermClassName(std::string_view terminalType) {
  std::string name(terminalType);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 9> kPrefixes = {"xterm", "screen", "tmux",  "rxvt", "konsole",
                                                         "gnome", "linux",  "vt100", "vt220"};
  return std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view p) { return name.starts_with(p); });
}

}  // namespace

TerminalFound ReadProbeAnswers(const std::vector<CursorReport>& answers, std::string_view terminalType) {
  TerminalFound found;
  if (answers.empty()) return found;
  found.answered = true;
  const bool named = XtermClassName(terminalType);
  found.utf8 = named;
  found.xterm = named;
  const CursorReport home = answers[0];
  if (answers.size() >= 2) {
    // From column 1, a report of column 2 is an advance of 1 and column 3 an advance of 2; any
    // other advance leaves the verdict from the name.
    const int advance = answers[1].column - home.column;
    if (advance == 1) found.utf8 = true;
    if (advance == 2) found.utf8 = false;
  }
  if (answers.size() >= 3) {
    const CursorReport afterBlank = answers[2];
    // With home at row 1, column 1, a report of 2;1 means the wrap came at once, and 1;80 that it
    // is still pending.
    if (afterBlank.row == home.row + 1 && afterBlank.column == home.column) found.xterm = false;
    if (afterBlank.row == home.row) found.xterm = true;
  }
  return found;
}

}  // namespace tolven::platform::port
