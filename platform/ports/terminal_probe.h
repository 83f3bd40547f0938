// Asking the caller's terminal what it is. The probe is one burst: three cursor-position
// requests (ESC [ 6 n), each after a small test written at the top left of the screen, and a
// clear of that line:
//   1. home:                                 where the cursor starts
//   2. a two-byte UTF-8 character:           one column further on a UTF-8 terminal, two on a
//                                            code page 437 one (each byte a glyph)
//   3. home, to column 80, one blank:        the next line at once on a BBS terminal, still
//                                            column 80 on an xterm-class one (deferred wrap)
// An ANSI terminal answers each request with ESC [ row ; column R. The answers come among the
// caller's keys, late, or split across reads; AnswerScanner takes them out and passes every
// other byte on as a key, in order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tolven::platform::port {

inline constexpr std::string_view kTerminalProbe =
    "\x1b[H\x1b[6n"
    "\xC3\xA9\x1b[6n"
    "\x1b[H\x1b[79C \x1b[6n"
    "\x1b[H\x1b[K";
inline constexpr int kProbeAnswers = 3;

struct CursorReport {
  int row = 0, column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

// Picks the awaited cursor-position reports out of the caller's bytes (ESC [ digits ; digits R).
// While answers are awaited, a byte that may begin one (ESC, ESC [, digits and one ";") is held
// until the report is complete or turns out to be something else, which is then passed on as
// it came; once every awaited answer is in, bytes pass straight through.
class AnswerScanner {
 public:
  void Await(int answers) { awaited_ += answers; }
  int Awaited() const { return awaited_; }
  // Feeds one byte; `key(byte)` receives what is not part of an answer.
  template <typename Key>
  void Feed(std::uint8_t byte, Key&& key) {
    if (awaited_ == 0 && held_ == 0) {
      key(byte);
      return;
    }
    if (Step(byte)) return;
    Release(key);
    if (awaited_ > 0 && byte == kEsc) {
      Hold(byte);
      state_ = State::Escape;
    } else {
      key(byte);
    }
  }
  // Held bytes go on as keys (no more came in time).
  template <typename Key>
  void Release(Key&& key) {
    for (std::size_t i = 0; i < held_; ++i) key(heldBytes_[i]);
    held_ = 0;
    state_ = State::Ground;
  }
  bool Holding() const { return held_ > 0; }
  const std::vector<CursorReport>& Answers() const { return answers_; }

 private:
  static constexpr std::uint8_t kEsc = 0x1B;
  static constexpr std::size_t kMaxHeld = 16;
  enum class State : std::uint8_t { Ground, Escape, Csi };

  // Takes `byte` into an answer in progress; false when it does not belong to one.
  bool Step(std::uint8_t byte);
  void Hold(std::uint8_t byte) { heldBytes_[held_++] = byte; }

  int awaited_ = 0;
  State state_ = State::Ground;
  std::uint8_t heldBytes_[kMaxHeld] = {};
  std::size_t held_ = 0;
  int params_[2] = {0, 0};
  int paramIndex_ = 0;
  bool digits_ = false;  // the parameter being read has a digit
  std::vector<CursorReport> answers_;
};

// What the answers tell. `terminalType` is the name a telnet client gave (TTYPE), empty when
// none; it settles only what the answers leave open.
struct TerminalFound {
  bool answered = false;  // an ANSI terminal
  bool utf8 = false;
  bool xterm = false;  // deferred wrap at the right margin
  friend bool operator==(const TerminalFound&, const TerminalFound&) = default;
};
TerminalFound ReadProbeAnswers(const std::vector<CursorReport>& answers, std::string_view terminalType);

}  // namespace tolven::platform::port
