// What tolven-record does to the list's call log (LASTCALL.BBS) and user file (USERS.BBS) in
// the system directory: a log-on appends one call and adds the caller to the user file or
// counts the call there; a log-off fills in the log-off time of the caller's open call on the
// node. Both files are held under an exclusive lock while they change (the same DOS sharing
// locks the door uses), waited for up to kLockWait, so that nodes may record at the same time.
// LASTCALL.DTS beside the log holds each call's date, one line a call, for keeping days.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "runtime/doorrun/board_drop_file.h"

namespace tolven::tools {

inline constexpr std::chrono::seconds kLockWait{10};

struct LogLimits {
  std::uint32_t records = 500;  // calls kept at most (0: no limit)
  std::uint32_t days = 0;       // calls of the last N days kept (0: no limit; 1: today only)
};

struct CallOfNode {
  doorrun::BoardCaller caller;
  std::uint8_t node = 1;
  std::string time;            // HH:MM
  std::string date;            // YYYYMMDD
  std::int32_t dayNumber = 0;  // days since 1970-01-01, for keeping days
};

// Each returns an empty text, or what failed (naming the file).
std::string RecordLogon(const std::string& systemDir, const CallOfNode& call, const LogLimits& limits);
std::string RecordLogoff(const std::string& systemDir, const CallOfNode& call);

}  // namespace tolven::tools
