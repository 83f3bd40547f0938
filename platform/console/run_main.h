// The program run: the body, then the exit procedure once, then a run-time error on the
// local screen as the PC's run-time library showed it.
#pragma once

#include <functional>

#include "platform/dos/halt.h"

namespace tolven::platform {

// The exit procedure; RunMain calls it once with how the program ended. A Halt or RunError
// inside it stops the program at once with that end's exit code.
using ExitProcedure = std::function<void(const ProgramEnd&)>;
// The exit procedure RunMain runs after the body.
void SetExitProcedure(ExitProcedure procedure);

// Runs the program body and then the exit procedure; returns the process exit code.
int RunMain(const std::function<void()>& body);

}  // namespace tolven::platform
