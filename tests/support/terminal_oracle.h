// The independent terminal for oracle tests: replays the bytes a caller received through pyte
// as an ANSI-BBS terminal (tests/support/bbs_terminal.py) and gives back its screen in the
// form platform::ScreenText() gives the local grid: 25 lines of 80 UTF-8 characters, each
// ended by "\n". Code page 437 bytes are mapped with the console's own table; the controls the
// terminal acts on (BEL, BS, LF, CR, ESC) go as they are.
#pragma once

#include <string>
#include <string_view>

namespace tolven::test_support {

// Whether python3 with pyte can be run here.
bool TerminalOracleAvailable();
// The terminal's screen after `callerBytes`; empty when the oracle could not be run.
std::string TerminalScreen(std::string_view callerBytes);

}  // namespace tolven::test_support
