// The start on a board without CONFIG.RA: the settings from the door's own settings file, the
// caller from the board's drop file (where DOOR_DROP names one beside an EXITINFO.BBS in the
// start directory, EXITINFO.BBS wins and is written back as on an RA board), the link from
// DOOR32.SYS where DOOR_COMn is unset. A drop file or settings file that cannot be used ends the start with its message
// and exit code 1.
#pragma once

#include <optional>
#include <string>

#include "runtime/doorrun/board_drop_file.h"

namespace tolven::doorrun {

inline constexpr int kStartFailureExitCode = 1;

// The drop file this start would take the caller from: the one DOOR_DROP names (format by
// name, else by its lines; `problem` set when it cannot be read), else one in the start
// directory.
struct BoardDrop {
  std::string path;  // DOS form
  std::optional<DropFormat> format;
  std::uint8_t fileNode = 0;
  std::string problem;
};
std::optional<BoardDrop> LocateBoardDrop();
// DOOR_DROP is set, or the start directory holds a board's drop file and no EXITINFO.BBS.
bool BoardDropPresent();

// The settings (DOOR_SETTINGS / DOOR.CFG, environment, defaults) into the configuration.
void ReadBoardSettings();
// On an RA board: the program's own settings from the settings file; a file that cannot be
// used ends the start as on a board without RA files.
void ReadProgramSettings();
// The caller into the drop-file record, the node and the port; sets what the link needs.
void ReadBoardCaller();

// What the file says about the caller, read as the start would read it: the caller, or the
// file's problem. For the set-up check.
struct BoardCallerRead {
  BoardDrop drop;
  BoardCaller caller;
  std::string problem;  // naming the file
};
BoardCallerRead ReadBoardDrop();

}  // namespace tolven::doorrun
