// The independent terminal for oracle tests: replays the bytes a caller received through pyte
// (tests/support/bbs_terminal.py), as an ANSI-BBS terminal or as an xterm-class terminal, and
// gives back its screen in the form platform::ScreenText() and ScreenAttributes() give the
// local grid. Code page 437 bytes are mapped with the console's own table; the controls the
// terminal acts on (BEL, BS, TAB, LF, FF, CR, ESC) go as they are to an xterm-class terminal,
// BEL, BS, LF, CR and ESC to a BBS terminal.
#pragma once

#include <string>
#include <string_view>

namespace tolven::test_support {

// Whether python3 with pyte can be run here.
bool TerminalOracleAvailable();

struct CallerTerminal {
  bool xterm = false;  // pyte as it is: deferred wrap, no home on a clear
  int columns = 80;
  int lines = 25;
};

// `lines` lines of `columns` UTF-8 characters, and as many of two-digit hexadecimal PC
// attributes, each line ended by "\n"; both empty when the oracle could not be run.
struct TerminalPicture {
  std::string text;
  std::string attributes;
};
TerminalPicture CallerPicture(std::string_view callerBytes, const CallerTerminal& terminal = {});

// The BBS terminal's characters after `callerBytes` (80 x 25); empty when it could not be run.
std::string TerminalScreen(std::string_view callerBytes);

// Where the caller's picture differs from the local screen (ScreenText, ScreenAttributes) on
// rows 1 to `rows`: the first such cell, or "" when there is none. A blank shows only its
// background; blink is not compared (pyte keeps none). Cells of a larger terminal right of column 80 or below row 25
// must be blank.
std::string PictureDifference(const TerminalPicture& caller, std::string_view localText,
                              std::string_view localAttributes, int rows);

}  // namespace tolven::test_support
