// The BBS's call log LASTCALL.BBS (118-byte records, every record a call of today) and the
// one counting pass over it that gives every number the list program shows.
//
// Counters are 32 bits wide, so a log of millions of calls still counts right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "door/call_log_state.h"
#include "door/door_states.h"
#include "door/records.h"
#include "platform/dos/dos.h"

namespace tolven::door {

// How many records the scan reads at once: large reads, into a buffer that stays in the
// processor's cache while the records are counted.
inline constexpr std::size_t kRecordsPerRead = 1024;
// A log of at least twice kRecordsPerScanThread records is counted by up to kScanThreads
// threads at once, each reading its own part.
inline constexpr std::size_t kScanThreads = 4;
inline constexpr std::size_t kRecordsPerScanThread = 16384;

// Speed classes in the order of the statistics screen; the last takes every other speed.
inline constexpr std::size_t kSpeedClasses = 8;
// clang-format off
inline constexpr std::array<std::uint16_t, kSpeedClasses - 1> kClassSpeeds = {
    1200, 2400, 9600, 14400, 16800, 19200, 28800};

struct CallStatsState {
  std::int32_t callsToday = 0;  // records not of the excluded name
  std::int32_t newCallers = 0;  // records with callCount 1, the excluded name included
  std::array<std::int32_t, kSpeedClasses> speedCount{};
  std::array<std::int32_t, kSpeedClasses> speedPercent{};
  std::int32_t totalMinutes = 0;
  std::int32_t onlineHours = 0;
  std::int32_t onlineMinutes = 0;
};
// clang-format on
extern util::ModuleState<CallStatsState, &kDoorStates> CallStats;

// The online minutes of one call from its log-on and log-off times (HH:MM). Only the hours
// decide: a later off-hour gives off - on, an earlier one a call past midnight (1440 - on +
// off), the same hour off - on, which is negative when the off-minute is the smaller.
std::int32_t CallMinutes(std::string_view logOn, std::string_view logOff);

// The class of a connect speed: the index of kClassSpeeds, or the last class for any other.
std::size_t SpeedClassOf(std::uint16_t speed);

// count / total * 100 in floating point, divided first, rounded with halves away from zero.
std::int32_t SpeedPercent(std::int32_t count, std::int32_t total);

// Counts records into `stats`; `excludedName` is the caller left out of the counts.
void CountCalls(std::span<const CallRecord> records, std::string_view excludedName, CallStatsState& stats);
// Adds the counts of one part of the log to `stats`.
void AddCallStats(const CallStatsState& part, CallStatsState& stats);
// Splits the online time and computes the percentages once every record is counted.
void FinishCallStats(CallStatsState& stats);

// Counts the whole open call log into CallStats and rewinds it to its first record. When the
// log is large enough to be counted by several threads, this one first does `alongside` (work
// that reads other files) while the others count, and then counts with them.
void ScanCallLog(const std::function<void()>& alongside = {});

}  // namespace tolven::door
