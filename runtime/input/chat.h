// The sysop's chat with the caller: what either side types appears on both screens, each side
// in its own colour, lines wrapped at the screen's edge by the word; the sysop ends it with
// Escape. The sysop starts it from an attached console (its chat key) or, in a door built on
// the kit, with Alt-C; a door may start it too.
#pragma once

#include "util/module_state.h"

namespace tolven::input {

struct ChatState {
  bool Chatting = false;
};
extern util::ModuleState<ChatState> ChatNow;

// Chats until the sysop presses Escape; the caller's wants-chat flag is cleared, and no time
// is charged meanwhile. Does nothing while a chat runs.
void Chat();

}  // namespace tolven::input
