// Connects the floors: registers the behaviour of the upper floors with the hooks that the
// lower ones call (runtime/state/hooks.h). The runtime's initialisation does it first thing.
#pragma once

namespace tolven::doorrun {

void ConnectRuntime();

}  // namespace tolven::doorrun
