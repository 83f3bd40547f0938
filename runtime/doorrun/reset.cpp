#include "runtime/doorrun/reset.h"

#include "util/module_state.h"

namespace tolven {

void ResetRuntimeState() { util::ResetModuleStates(); }

}  // namespace tolven
