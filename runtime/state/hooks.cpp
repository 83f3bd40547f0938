/*
 * Defines the shared hooks object through which lower floors call up.
 */
#include "runtime/state/hooks.h"

namespace tolven::runtime {

util::ModuleState<Hooks> hooks;

}  // namespace tolven::runtime
