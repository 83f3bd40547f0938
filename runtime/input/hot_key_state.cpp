/*
 * Defines the shared HotKeys state, which InitHotKeys fills and PollInput consults.
 */
#include "runtime/input/hot_key_state.h"

namespace tolven::input {

util::ModuleState<HotKeyState> HotKeys;

}  // namespace tolven::input
