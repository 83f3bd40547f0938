// The inline code interpreter: backtick codes ("`F15:", "`X28:", "`a7:") that colour and place
// text on both screens, and control codes (Ctrl-F and Ctrl-K values about the caller and the
// system, Ctrl-A, Ctrl-G, Ctrl-W, Ctrl-X). Each character the AVATAR recogniser lets through
// comes here; the result is the text to show in its place. An unfinished code survives
// between calls, so a code may be split across write operations.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace tolven::output {

struct CodesState {
  util::PString<10> CodeBuffer;  // the backtick code so far, with its backtick
  bool PendingCtrlF = false;
  bool PendingCtrlK = false;
  // A marker "x" followed by what was gathered after Ctrl-K "[", Ctrl-K "]", Ctrl-K "!", Ctrl-X.
  util::PString<3> ColourCodeBuffer;
  util::PString<4> TextNumberBuffer;
  util::PString<81> FileNameBuffer;
  util::PString<81> CommandBuffer;
  // Set while a node message (text written by other callers) is shown: command lines and
  // file names in it are dropped, never run or opened.
  bool UntrustedText = false;
};
extern CodesState Codes;

util::Text InterpretOutputChar(std::uint8_t ch);
// The value of Ctrl-F (06h) or Ctrl-K (0Bh) followed by `letter`, without acting and without
// touching the interpreter's state (the Ctrl-K codes that act give nothing). The device
// measures lines for centring with it.
util::Text ControlCodeValue(std::uint8_t control, std::uint8_t letter);

}  // namespace tolven::output
