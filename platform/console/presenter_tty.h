// The sysop's console on the controlling terminal, drawn with ncurses.
#pragma once

#include <memory>

#include "platform/console/console.h"

namespace tolven::platform {

// The presenter on /dev/tty, or nullptr when there is no usable terminal or it is the
// caller's link (`callerFd`, -1 when unknown).
std::unique_ptr<Presenter> MakeTtyPresenter(int callerFd);
// Whether standard input is the controlling terminal (the door was started from it).
bool StandardInputIsControllingTerminal();

}  // namespace tolven::platform
