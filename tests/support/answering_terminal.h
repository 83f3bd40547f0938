// A live caller's terminal for the ",auto" tests: tests/support/answering_terminal.py (pyte) on
// the caller's end of the link, answering the door's cursor-position requests from its own
// cursor, now, split, late or never, as the kind of terminal it is.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/support/terminal_oracle.h"

namespace tolven::test_support {

struct AnsweringTerminalOptions {
  std::string kind;               // bbs-cp437, bbs-utf8, xterm-cp437, xterm-utf8
  std::string answer = "now";     // now, split, late, never
  int lateMilliseconds = 0;       // for "late"
  std::string typeDuringProbe{};  // keys typed right after the first answer
  bool light = false;             // black on white by default
};

class AnsweringTerminal {
 public:
  // Takes `callerEnd`, the caller's end of the door's link.
  AnsweringTerminal(int callerEnd, const AnsweringTerminalOptions& options);
  ~AnsweringTerminal();
  AnsweringTerminal(const AnsweringTerminal&) = delete;
  AnsweringTerminal& operator=(const AnsweringTerminal&) = delete;

  // Until the door has sent `text` `count` times; false when the time ran out.
  bool WaitFor(std::string_view text, int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void Type(std::string_view keys);
  TerminalPicture Picture();
  // The cursor's attributes as pyte names them: "fg bg bold".
  std::string CursorAttributes();

 private:
  std::string Ask(const std::string& command, int lines);

  pid_t pid_ = -1;
  int toTerminal_ = -1, fromTerminal_ = -1;
  std::string buffered_;
};

}  // namespace tolven::test_support
