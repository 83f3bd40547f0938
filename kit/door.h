// The tolven door kit's front door: everything a door needs, under the names a door author
// uses, in namespace tolven::kit. A door includes this header alone and links tolven::door
// (pkg-config: tolven); the runtime's own headers and namespaces behind it may move.
//
//   #include <tolven/door.h>
//   int main() {
//     return tolven::kit::RunDoor([] {
//       tolven::kit::PrintLn("`F14:Hello, {}!", tolven::kit::CallerFirstName());
//       tolven::kit::WaitForKey("", std::chrono::seconds(30));
//     });
//   }
#pragma once

#include <tolven/version.h>

#include "kit/keys.h"
#include "kit/line_input.h"
#include "kit/run_door.h"
#include "kit/screens.h"
#include "kit/shared_file.h"
#include "kit/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/text_display.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/input/chat.h"
#include "runtime/input/hot_key_state.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/exit_info.h"
#include "runtime/state/user_record.h"
#include "runtime/texts/language.h"
#include "util/pstring.h"
#include "util/text.h"

namespace tolven::kit {

// Texts: a length-prefixed code page 437 text of at most 255 characters, cut at its capacity.
using util::Text;

// Output to the caller and the local screen alike.
using output::ClearScreen;       // clears both screens
using output::ClearToEndOfLine;  // clears to the end of the cursor's line
using output::MoveCursor;        // moves the cursor to column x, row y (from 1)
using output::SetBackground;     // sets the background colour (0-7)
using output::SetForeground;     // sets the foreground colour (0-15)
using output::UsableRows;        // the rows a door may use (23 while the status line shows)
using output::Write;             // writes a text, inline codes acted on
using output::WriteLiteral;      // writes bytes as they are, no inline code acting
using output::WriteLn;           // writes a text and a line end

// Keys and time.
using input::AdjustMinutes;  // gives the caller n minutes more (or less, when negative)
using input::Chat;           // chats with the sysop until the sysop presses Escape
using input::DoorDelay;      // a pause in milliseconds that keeps the door's watch going
using input::FlushInput;     // drops the keys typed so far

// The board's texts, screens and log.
using bbsfiles::DisplayFile;  // shows the board's text screen NAME in the caller's emulation
using bbsfiles::WriteLog;     // adds a time-stamped line to the board's log
using texts::GetText;         // the caller's language text n, with its colour code

// The sysop's status line.
using input::SetDoorTitle;    // the door's name and credit on the sysop's status page
using input::ShowStatusPage;  // switches the status line's page (10: off)

// Programs: run one with the board's star codes, the caller's link and drop file handed over.
using doorrun::ExpandStarCodes;  // a command line with the caller's values for its star codes
using doorrun::ProgramResult;    // started, and the program's exit code
using doorrun::RunProgram;       // runs a program for the caller; logs one that cannot start

// How a door ends.
using platform::EndRequested;   // the call is ending: a door's own long loop stops
using platform::Halt;           // ends the door now with an exit code
using platform::RunError;       // ends the door with a DOS run-time error number
using platform::dos::RunError;  // ends the door with a DOS error as its run-time error

// The caller's data, as the drop file holds it: Caller().get(ExitInfo::timeLeft) and so on.
using state::ExitInfo;
using state::UserRecord;
// The drop file record of the call; what a door sets in it goes back to the board.
inline auto& Caller() { return state::Drop.exitInfo; }
// The caller's user record inside it (Caller().User()).
inline auto CallerRecord() { return state::Drop.exitInfo.User(); }

// The sysop's hot keys and the time and inactivity hooks a door may replace.
using input::DefaultTimeWarningHook;  // the runtime's own warnings, for a door's hook to call
using input::HotKeys;

// DOS files, in DOS paths (Z:\ is the Linux root), with the sharing modes nodes use.
namespace dos = platform::dos;

}  // namespace tolven::kit
