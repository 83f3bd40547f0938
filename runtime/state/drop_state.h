// What the drop files told the door: the EXITINFO.BBS record as read (and as it will be
// written back), the caller's emulation and the serial port of DORINFO1.DEF.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/state/exit_info.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::state {

struct DropState {
  ExitInfo exitInfo;
  util::Text ExitInfoPath;
  bool ExitInfoRead = false, ExitInfoWritten = false;
  bool AnsiMode = false, AvatarMode = false;
  std::uint8_t ComPort = 0;  // 1 for COM1; 0 until DORINFO1.DEF is read
  bool DorInfoRead = false;
  std::string DorInfoProblem;  // why ComPort names no port: the file missing or short
  // The caller came from a board's drop file (BoardDropFile, its DOS path) and not from
  // EXITINFO.BBS: nothing is written back.
  bool CallerFromBoardFile = false;
  std::string BoardDropFile;
};
extern util::ModuleState<DropState> Drop;

// The caller's record changed by the floors below the door run.
// The sysop's "next" mark turned on or off, as the hot key Alt-N does.
void ToggleSysopNext();
// The caller's security level: a new one from the sysop's keys, 0 for a lock-out.
void SetSecurity(std::uint16_t level);
// The time left and the download limit of a new security level.
void SetLevelLimits(std::uint16_t timeLeft, std::uint16_t downloadLimit);
// `step` minutes more left (fewer when negative), the minutes used today moving the other way:
// the watch's charge of each minute and the sysop's minute keys.
void ChangeMinutesLeft(int step);
// The status page on show, kept for the next door.
void SetStatusPage(std::uint8_t page);
// The caller's wish to chat, answered once the chat starts.
void ClearWantsChat();

}  // namespace tolven::state
