// The door run's own state: where the program and the BBS are, the node, and whether the
// door has started or is ending.
#pragma once

#include <cstdint>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::state {

// RA: CONFIG.RA was found; Board: no CONFIG.RA, but a drop file of the board (or EXITINFO.BBS)
// in the start directory, or the one DOOR_DROP names.
enum class BbsKind { None, RA, Board };

struct DoorState {
  util::Text ProgramDir;            // the program file's directory, with a backslash
  util::PString<80> StartDirPlain;  // current directory at start, as DOS reports it
  util::PString<80> StartDir;       // StartDirPlain with a backslash
  BbsKind BbsState = BbsKind::None;
  bool DoorStarted = false;
  bool LocalMode = false;  // no modem: the drop file's baud is 0
  std::uint8_t NodeNumber = 1;
  util::Text ShellLeaveText, ShellBackText;
  // Set while the exit procedure runs: nothing may end the program then, so the drop file is
  // always written back.
  bool Ending = false;
};
extern util::ModuleState<DoorState> Door;

// The node of the caller's record in USERON.BBS, as the node files find it.
void SetNodeNumber(std::uint8_t node);

}  // namespace tolven::state
