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

// Sends the current attribute to the caller in the caller's emulation.
void SendAttribute();
// Sets the foreground colour (0-15) on both screens.
void SetForeground(std::uint8_t colour);
// Sets the background colour (0-7) on both screens.
void SetBackground(std::uint8_t colour);
// Switches the foreground to its low-intensity colour.
void SetLowIntensity();
// Switches the foreground to its high-intensity colour.
void SetHighIntensity();
void MoveCursor(int x, int y);  // 1-based; 0 counts as 1
// Clears both screens.
void ClearScreen();
// Clears to the end of the cursor's line on both screens.
void ClearToEndOfLine();
// Writes `ch` `count` times (one AVATAR command where the caller has it).
void WriteRepeated(char ch, std::uint8_t count);
// Shows the messages other nodes have left for this one.
void ShowNodeMessages();

// The door has started and the caller's emulation (ANSI or AVATAR) can place his cursor.
bool CallerPlacesCursor();

// The status line is shown (status pages 1 to 9): the screen then has 23 usable rows, else 25.
bool StatusLineShown();
// The rows a door may use: 23 while the status line is shown, else 25.
int UsableRows();

}  // namespace tolven::output
