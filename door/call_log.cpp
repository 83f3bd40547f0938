#include "door/call_log.h"

#include <cmath>
#include <vector>

#include "door/control_file.h"
#include "platform/halt.h"

namespace tolven::door {

CallLogState CallLog;
CallStatsState CallStats;

namespace {

namespace dos = platform::dos;

constexpr std::size_t kRecordsPerRead = 2048;

// A text field of a record as a view of its bytes, without copying.
std::string_view FieldText(const CallRecord& record, util::TextField field) {
  const std::size_t length = std::min<std::size_t>(record.bytes[field.at], field.capacity);
  return {reinterpret_cast<const char*>(record.bytes.data() + field.at + 1), length};
}

// Characters [from, from + count) of s, as much of them as s has.
std::string_view Part(std::string_view s, std::size_t from, std::size_t count) {
  return from < s.size() ? s.substr(from, count) : std::string_view{};
}

struct ClockTime {
  std::int32_t hour, minute;
};
ClockTime ReadClockTime(std::string_view hhmm) {
  return {ControlNumber(Part(hhmm, 0, 2)), ControlNumber(Part(hhmm, 3, 2))};
}

}  // namespace

std::int32_t CallMinutes(std::string_view logOn, std::string_view logOff) {
  const ClockTime on = ReadClockTime(logOn);
  const ClockTime off = ReadClockTime(logOff);
  const std::int32_t onMinutes = 60 * on.hour + on.minute;
  const std::int32_t offMinutes = 60 * off.hour + off.minute;
  if (off.hour < on.hour) return 1440 - onMinutes + offMinutes;
  return offMinutes - onMinutes;
}

std::size_t SpeedClassOf(std::uint16_t speed) {
  for (std::size_t i = 0; i < kClassSpeeds.size(); ++i) {
    if (kClassSpeeds[i] == speed) return i;
  }
  return kSpeedClasses - 1;
}

std::int32_t SpeedPercent(std::int32_t count, std::int32_t total) {
  if (total <= 0) return 0;
  return static_cast<std::int32_t>(std::lround(static_cast<double>(count) / total * 100.0));
}

void CountCall(const CallRecord& record, std::string_view excludedName, CallStatsState& stats) {
  if (record.get(CallRecord::callCount) == 1) ++stats.newCallers;
  const bool counted = FieldText(record, CallRecord::callerName) != excludedName;
  if (!counted) return;
  ++stats.callsToday;
  if (record.get(CallRecord::attributes) == 0) {
    stats.totalMinutes += CallMinutes(FieldText(record, CallRecord::logOn), FieldText(record, CallRecord::logOff));
  }
  ++stats.speedCount[SpeedClassOf(record.get(CallRecord::speed))];
}

void FinishCallStats(CallStatsState& stats) {
  if (stats.totalMinutes < 60) {
    stats.onlineHours = 0;
    stats.onlineMinutes = stats.totalMinutes;
  } else {
    stats.onlineHours = stats.totalMinutes / 60;
    stats.onlineMinutes = stats.totalMinutes % 60;
  }
  stats.speedPercent = {};
  if (stats.callsToday <= 0) return;
  std::int32_t total = 0;
  for (const std::int32_t count : stats.speedCount) total += count;
  for (std::size_t i = 0; i < kSpeedClasses; ++i) stats.speedPercent[i] = SpeedPercent(stats.speedCount[i], total);
}

void ScanCallLog() {
  dos::File& log = CallLog.LogFile;
  if (!log.IsOpen()) platform::RunError(dos::kFileNotOpen);
  CallStats = {};
  if (const int error = log.Seek(0); error != dos::kOk) platform::RunError(error);

  const std::string_view excludedName = ControlSettings.excludedName;
  std::vector<CallRecord> records(kRecordsPerRead);
  for (;;) {
    std::size_t read = 0;
    if (const int error = log.Read(records.data(), records.size(), &read); error != dos::kOk) {
      platform::RunError(error);
    }
    if (read == 0) break;
    for (std::size_t i = 0; i < read; ++i) CountCall(records[i], excludedName, CallStats);
    CallLog.Record = records[read - 1];
  }
  FinishCallStats(CallStats);
  if (const int error = log.Seek(0); error != dos::kOk) platform::RunError(error);
}

}  // namespace tolven::door
