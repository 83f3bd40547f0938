#include "runtime/state/drop_state.h"

namespace tolven::doorrun {

util::ModuleState<DropState> Drop;

void ToggleSysopNext() { Drop.exitInfo.set(ExitInfo::sysopNext, !Drop.exitInfo.get(ExitInfo::sysopNext)); }

}  // namespace tolven::doorrun
