// The BBS configuration: CONFIG.RA and MODEM.RA read at start-up, LIMITS.RA for a new
// security level.
#pragma once

#include <cstdint>

#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "util/pstring.h"

namespace tolven::bbsfiles {

// Clears both records and gives the configuration its defaults (the log file BOLK.LOG in the
// program directory, the status-line and window colours), as before CONFIG.RA is read.
void SetConfigDefaults();

// What CONFIG.RA tells the door run, which keeps it: the kind of board (a CONFIG.RA older than
// version 2.00 is none) and, for a single-line board, its drop file in the system directory
// (empty: the one in the start directory stays).
struct ConfigRaRead {
  state::BbsKind bbsState = state::BbsKind::RA;
  util::Text exitInfoPath;
};
// Reads CONFIG.RA; then, for a board that the door serves, ReadModemConfig reads MODEM.RA.
ConfigRaRead ReadBbsConfig();
void ReadModemConfig();
// Gives the caller `level` with its time and download limits from LIMITS.RA.
void ApplySecurityLevel(std::uint16_t level);

}  // namespace tolven::bbsfiles
