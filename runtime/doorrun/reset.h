// Puts every module back to its state at program start (tests call it first).
#pragma once

namespace tolven {

void ResetRuntimeState();

}  // namespace tolven
