// The drop files the BBS leaves for the door: EXITINFO.BBS (read at start, written back at the
// end and around external programs) and DORINFO1.DEF (only its serial port line).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/doorrun/exit_info.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::doorrun {

struct DropState {
  ExitInfo exitInfo;
  util::Text ExitInfoPath;
  bool ExitInfoRead = false, ExitInfoWritten = false;
  bool AnsiMode = false, AvatarMode = false;
  std::uint8_t ComPort = 0;  // 1 for COM1; 0 until DORINFO1.DEF is read
  bool DorInfoRead = false;
  std::string DorInfoProblem;  // why ComPort names no port: the file missing or short
};
extern util::ModuleState<DropState> Drop;

void ReadExitInfo();
void WriteExitInfo();
void ReadDorInfo();
// AnsiMode from bit 3 of the caller's attribute1, AvatarMode from bit 1 of attribute2.
void TakeEmulationFromUser();

}  // namespace tolven::doorrun
