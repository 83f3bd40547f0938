// Connects the floors: provides the services that the lower floors call up through
// (runtime/state/services.h). The runtime's initialisation does it first thing.
#pragma once

namespace tolven::doorrun {

void ConnectRuntime();

}  // namespace tolven::doorrun
