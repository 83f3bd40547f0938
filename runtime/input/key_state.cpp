/*
 * Defines the shared Keys state, which PollInput fills and DoorReadKey empties.
 */
#include "runtime/input/key_state.h"

namespace tolven::input {

util::ModuleState<KeyState> Keys;

}  // namespace tolven::input
