// The sysop's hot keys: a table of handlers indexed by the scan code of a local extended key,
// and the two replaceable hooks that announce time and inactivity events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "runtime/input/hot_key_state.h"
#include "util/module_state.h"

namespace tolven::input {

void InitHotKeys();
void QuitToBbs();
void PagingOptions();
void ChangeSecurity();
void SendRandomCharacters();
void HangUp();
void DosShell();
void LockOutCaller();
void ToggleSysopNext();
void AddMinute();
void TakeMinute();
void RunFunctionKey(int n);

}  // namespace tolven::input
