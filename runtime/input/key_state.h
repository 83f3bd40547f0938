// The keys read from both sides and not taken yet, and the idle time since the last key.
#pragma once

#include <cstdint>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::input {

struct KeyState {
  util::Text LocalKeyBuffer, RemoteKeyBuffer;
  bool RemotePairPending = false;
  bool LastKeyWasLocal = false;
  std::uint16_t IdleTicks = 0, IdleTicksAtLastCall = 0;
  bool HotKeyRan = false;  // since the last wait: what it did (a hang-up, new minutes) is watched a tick later
};
extern util::ModuleState<KeyState> Keys;

}  // namespace tolven::input
