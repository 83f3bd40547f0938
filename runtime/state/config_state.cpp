/*
 * Defines the shared Config object that its header declares extern.
 */
#include "runtime/state/config_state.h"

namespace tolven::state {

util::ModuleState<ConfigState> Config;

}  // namespace tolven::state
