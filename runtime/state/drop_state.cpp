#include "runtime/state/drop_state.h"

namespace tolven::doorrun {

util::ModuleState<DropState> Drop;

}  // namespace tolven::doorrun
