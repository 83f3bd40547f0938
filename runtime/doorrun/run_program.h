// Running an external program while the caller stays connected: star codes in the command line
// are replaced by the caller's data, the drop file and the port are handed over around the run.
#pragma once

#include <string_view>

#include "platform/dos/dos.h"
#include "runtime/state/program_kind.h"
#include "util/pstring.h"

namespace tolven::doorrun {

// Where the program runs: on the sysop's terminal when the door has one (a shell gets it as
// its own; a program inherits the door's streams, which are that terminal). Otherwise a
// shell runs on a pseudo-terminal that the attached consoles show and type into, or, with no
// console attached, on the door's own streams; a program runs on the door's own streams when
// the caller is on them (it talks to the caller), else on such a pseudo-terminal, its output
// written on the local screen. A program that cannot be started is logged.
struct ProgramResult {
  bool started = false;
  int exitCode = -1;  // the program's exit code once it started (128 + signal when killed)
};
ProgramResult RunProgram(std::string_view commandLine, state::ProgramKind kind = state::ProgramKind::Program);

// A command line with its star codes replaced (*B speed, *C command interpreter, *F and *L the
// caller's first and last name, *G ANSI, *N node, *P COM port, *R user record, *T time left),
// and the effects of the codes that are replaced by nothing.
struct StarCodeExpansion {
  util::Text commandLine;
  bool keepPort = false;        // *H: the port stays open while the program runs
  bool clearWantsChat = false;  // *#: the caller's wants-chat flag is cleared afterwards
};
StarCodeExpansion ExpandStarCodes(std::string_view commandLine);

}  // namespace tolven::doorrun
