// Lines that tell the sysop why the door ended on a file or system error. They go to standard
// error, unless that is the caller's link, and are held until the program has ended and the
// console has let go of the terminal, so that they come below the last screen.
#pragma once

#include <string_view>

namespace tolven::platform {

// `callerFd` is the caller link's descriptor (-1 when there is none): when standard error is
// the same open file, the caller would read the line, so it is dropped.
void NoteForSysop(std::string_view line, int callerFd);
// Writes the held lines to standard error; StopConsole calls it.
void WriteSysopNotes();

}  // namespace tolven::platform
