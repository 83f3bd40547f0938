// The remote emulations: colour, cursor and clear operations that act on the local screen
// and send the matching AVATAR, ANSI or plain form to the caller. The local screen is the
// reference; SentAttr is the attribute last put into effect on the caller's terminal, so only
// changes are sent. CurrentAttr is platform::Screen.TextAttr. Until Door.DoorStarted every
// operation acts on the local screen only.
#pragma once

#include <cstdint>

#include "util/module_state.h"

namespace tolven::output {

struct EmulationState {
  std::uint8_t SentAttr = 7;
  // The node message file was shown but could not be deleted: it is not shown again.
  bool NodeMessageKept = false;
};
extern util::ModuleState<EmulationState> Emulation;

// PC colour i -> ANSI colour number; the table is its own inverse.
inline constexpr std::uint8_t kAnsiColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void SendAttribute();
void SetForeground(std::uint8_t colour);
void SetBackground(std::uint8_t colour);
void SetLowIntensity();
void SetHighIntensity();
void MoveCursor(int x, int y);  // 1-based; 0 counts as 1
void ClearScreen();
void ClearToEndOfLine();
void WriteRepeated(char ch, std::uint8_t count);
void ShowNodeMessages();

// The door has started and the caller's emulation (ANSI or AVATAR) can place his cursor.
bool CallerPlacesCursor();

// The status line is shown (status pages 1 to 9): the screen then has 23 usable rows, else 25.
bool StatusLineShown();
int UsableRows();

}  // namespace tolven::output
