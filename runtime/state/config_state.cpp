#include "runtime/state/config_state.h"

namespace tolven::bbsfiles {

util::ModuleState<ConfigState> Config;

}  // namespace tolven::bbsfiles
