// The inline code interpreter: backtick codes ("`F15:", "`X28:", "`a7:") that colour and place
// text on both screens, and control codes (Ctrl-F and Ctrl-K values about the caller and the
// system, Ctrl-A, Ctrl-G, Ctrl-W, Ctrl-X). Each character the AVATAR recogniser lets through
// comes here; the result is the text to show in its place. An unfinished code survives
// between calls, so a code may be split across write operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::output {

// What the control-code layer is in the middle of.
enum class ControlState : std::uint8_t {
  Idle,
  AfterCtrlF,   // the next character names a Ctrl-F value
  AfterCtrlK,   // the next character names a Ctrl-K value or action
  ColourCode,   // two hexadecimal digits after Ctrl-K "["
  TextNumber,   // three decimal digits after Ctrl-K "]"
  FileName,     // a file name after Ctrl-K "!", up to "|"
  CommandLine,  // a command line after Ctrl-X, up to "|"
};

struct CodesState {
  util::PString<10> CodeBuffer;  // the backtick code so far, with its backtick
  ControlState Control = ControlState::Idle;
  // What the colour code, text number, file name or command line has gathered so far; a
  // longer one loses its excess characters.
  util::PString<80> Gathered;
  // Set while a node message (text written by other callers) is shown: command lines and
  // file names in it are dropped, never run or opened.
  bool UntrustedText = false;
};
extern util::ModuleState<CodesState> Codes;

util::Text InterpretOutputChar(std::uint8_t ch);

// What the output device asks before it passes plain text by: whether no code is under way,
// and whether a byte met then comes back unchanged without acting.
bool CodesIdle();
bool PassesUnchanged(std::uint8_t ch);
// The width a line of text shows: backtick codes take no room, Ctrl-F and Ctrl-K pairs count
// as their values (measured without acting), and the line ends at its first CR or LF.
std::size_t VisibleWidth(std::string_view text);
// A file name or command line left unfinished is forgotten, so that later text cannot
// complete it.
void ForgetUnfinishedCommand();

}  // namespace tolven::output
