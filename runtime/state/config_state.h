// The BBS configuration as read at start-up: CONFIG.RA, MODEM.RA and the system directory.
#pragma once

#include "runtime/state/config_records.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::state {

struct ConfigState {
  BbsConfig bbsConfig;
  ModemConfig modemConfig;
  util::Text BbsSystemDir;
  bool ConfigRead = false;
};
extern util::ModuleState<ConfigState> Config;

}  // namespace tolven::state
