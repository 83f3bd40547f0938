// The sysop's hot keys: a table of handlers indexed by the scan code of a local extended key,
// and the two replaceable hooks that announce time and inactivity events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "util/module_state.h"

namespace tolven::input {

struct HotKeyState {
  std::array<std::function<void()>, 151> HotKeyTable{};
  bool HotKeysEnabled = false;
  std::function<void(std::uint16_t)> TimeWarningHook;
  std::function<bool(std::uint16_t)> InactivityHook;
  // What the chat key of an attached console starts (the chat, unless the door changes it).
  std::function<void()> SysopChatHook;
};
extern util::ModuleState<HotKeyState> HotKeys;

}  // namespace tolven::input
