// A program run from the door without a sysop's terminal runs on a pseudo-terminal: the
// attached consoles show it and type into it (on their own terminals), and its output is
// written on the local screen as plain text, as a DOS program's would be.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/cp437.h"

namespace tolven::platform {

// Opens the pseudo-terminal, has `start` start the program on it (given the slave's path; it
// returns the process id, or -1 when the program did not start) and relays until it ends.
// With `hangUpWithoutConsole` (the sysop's shell, which only a console types into) the program
// is hung up when the last console detaches, as a shell is when its terminal goes; a program
// that outlasts the hang-up by five seconds gets SIGTERM, and five seconds later SIGKILL. The
// program's exit code (see dos::ExitCodeOfStatus), or -1 when it did not start.
int RunOnConsoleTerminal(const std::function<pid_t(const std::string& terminalPath)>& start, bool hangUpWithoutConsole);

// Writes a program's terminal output on the local screen: text, line ends, backspace and tab;
// escape sequences are passed over, UTF-8 becomes code page 437 ("?" where it has no glyph).
class PlainTextWriter {
 public:
  void Write(std::string_view bytes);

 private:
  enum class State { Text, Escape, Designation, Sequence, String };
  void WriteTextByte(std::uint8_t byte);
  State state_ = State::Text;
  Utf8Decoder text_;
};

}  // namespace tolven::platform
