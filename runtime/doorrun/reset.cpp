/*
 * Resets the module states first, then connects the services again and checks the connections.
 */
#include "runtime/doorrun/reset.h"

#include "runtime/doorrun/connect.h"
#include "runtime/state/services.h"
#include "util/module_state.h"

namespace tolven {

void ResetRuntimeState() {
  util::ResetModuleStates();
  doorrun::ConnectRuntime();
  state::RequireServicesConnected();
}

}  // namespace tolven
