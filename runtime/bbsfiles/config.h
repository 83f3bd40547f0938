// The BBS configuration: CONFIG.RA and MODEM.RA read at start-up, LIMITS.RA for a new
// security level.
#pragma once

#include <cstdint>

#include "runtime/state/config_state.h"

namespace tolven::bbsfiles {

// Clears both records and gives the configuration its defaults (the log file BOLK.LOG in the
// program directory, the status-line and window colours), as before CONFIG.RA is read.
void SetConfigDefaults();
// Reads CONFIG.RA and MODEM.RA; a CONFIG.RA older than version 2.00 is no board.
void ReadBbsConfig();
// Gives the caller `level` with its time and download limits from LIMITS.RA.
void ApplySecurityLevel(std::uint16_t level);

}  // namespace tolven::bbsfiles
