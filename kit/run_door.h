// A door's program from start to end, and what it knows about its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "util/pstring.h"

namespace tolven::kit {

namespace detail {
// RunDoor's work; `debugBuild` names run-time errors' source lines.
int RunDoor(const std::function<void()>& body, bool debugBuild);
}  // namespace detail

// Runs a door: finds the board and the caller, opens the caller's link, runs `body`, and
// hands the drop file back however the door ends; returns the exit code for main. Alt-C is
// the sysop's chat key. In a debug build of the door a run-time error's report names its
// source file and line.
inline int RunDoor(const std::function<void()>& body) {
#ifdef NDEBUG
  return detail::RunDoor(body, false);
#else
  return detail::RunDoor(body, true);
#endif
}

// The caller's full name, as the board keeps it.
util::Text CallerName();
// The caller's first name.
util::Text CallerFirstName();
// The caller's alias (handle), empty when the board has none.
util::Text CallerAlias();
// The caller's security level.
std::uint16_t CallerSecurity();
// The minutes left in this call.
std::uint16_t MinutesLeft();
// The node the door runs on.
int NodeNumber();
// The door program's own directory, in DOS form with its backslash (C:\DOORS\WALL\).
util::Text ProgramDir();
// Whether the call is local (the sysop at the keyboard, no link).
bool LocalCall();
// Whether the caller's terminal shows ANSI colours and cursor moves.
bool CallerHasAnsi();
// What the door's node does, for other nodes and the sysop's consoles ("Playing chess").
void SetActivity(std::string_view text);

}  // namespace tolven::kit
