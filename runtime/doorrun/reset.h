// Puts every module back to its state at program start, with the floors connected as the
// runtime's initialisation connects them (tests call it first).
#pragma once

namespace tolven {

void ResetRuntimeState();

}  // namespace tolven
