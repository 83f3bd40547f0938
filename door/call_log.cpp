#include "door/call_log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "door/control_file.h"
#include "platform/dos/halt.h"
#include "runtime/input/keys.h"

namespace tolven::door {

util::ModuleState<CallStatsState, &kDoorStates> CallStats;

namespace {

namespace dos = platform::dos;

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

// Any form but "HH:MM": each part through the general number rule.
[[gnu::noinline]] ClockTime ReadOddClockTime(std::string_view hhmm) {
  return {ControlNumber(Part(hhmm, 0, 2)), ControlNumber(Part(hhmm, 3, 2))};
}

[[gnu::always_inline]] inline ClockTime ReadClockTime(std::string_view hhmm) {
  if (hhmm.size() == 5) {
    const unsigned h1 = util::Byte(hhmm[0]) - '0', h2 = util::Byte(hhmm[1]) - '0';
    const unsigned m1 = util::Byte(hhmm[3]) - '0', m2 = util::Byte(hhmm[4]) - '0';
    // Each digit on its own: an OR of two valid digits (8 | 2) may exceed 9.
    if ((h1 < 10) & (h2 < 10) & (m1 < 10) & (m2 < 10)) {
      return {static_cast<std::int32_t>(h1 * 10 + h2), static_cast<std::int32_t>(m1 * 10 + m2)};
    }
  }
  return ReadOddClockTime(hhmm);
}

[[gnu::always_inline]] inline std::int32_t MinutesOf(std::string_view logOn, std::string_view logOff) {
  const ClockTime on = ReadClockTime(logOn);
  const ClockTime off = ReadClockTime(logOff);
  const std::int32_t onMinutes = 60 * on.hour + on.minute;
  const std::int32_t offMinutes = 60 * off.hour + off.minute;
  return offMinutes - onMinutes + (off.hour < on.hour ? 1440 : 0);
}

// The speed class of each multiple of 1200 up to 24 (28800 bps), and "other" beyond.
constexpr std::array<std::uint8_t, 26> kClassOfMultiple = [] {
  std::array<std::uint8_t, 26> classes{};
  classes.fill(kSpeedClasses - 1);
  for (std::size_t i = 0; i < kClassSpeeds.size(); ++i) classes[kClassSpeeds[i] / 1200] = static_cast<std::uint8_t>(i);
  return classes;
}();
static_assert(std::all_of(kClassSpeeds.begin(), kClassSpeeds.end(),
                          [](std::uint16_t speed) { return speed % 1200 == 0 && speed / 1200 < 25; }));

}  // namespace

std::int32_t CallMinutes(std::string_view logOn, std::string_view logOff) { return MinutesOf(logOn, logOff); }

std::size_t SpeedClassOf(std::uint16_t speed) {
  // Every class speed is a multiple of 1200, so the class comes from a table by speed / 1200,
  // without branches: call logs mix speeds in no order a branch could learn.
  const unsigned multiple = std::min(speed / 1200u, static_cast<unsigned>(kClassOfMultiple.size() - 1));
  return speed % 1200u == 0 ? kClassOfMultiple[multiple] : kSpeedClasses - 1;
}

std::int32_t SpeedPercent(std::int32_t count, std::int32_t total) {
  if (total <= 0) return 0;
  return static_cast<std::int32_t>(std::lround(static_cast<double>(count) / total * 100.0));
}

void AddCallStats(const CallStatsState& part, CallStatsState& stats) {
  stats.newCallers += part.newCallers;
  stats.callsToday += part.callsToday;
  stats.totalMinutes += part.totalMinutes;
  for (std::size_t i = 0; i < kSpeedClasses; ++i) stats.speedCount[i] += part.speedCount[i];
}

void CountCalls(std::span<const CallRecord> records, std::string_view excludedName, CallStatsState& stats) {
  // Sums of flags rather than branches, for the same reason as the speed classes, kept in
  // locals so that the loop runs in registers.
  std::int32_t newCallers = 0, calls = 0, minutes = 0;
  std::array<std::int32_t, kSpeedClasses> speedCount{};
  for (const CallRecord& record : records) {
    const bool counted = FieldText(record, CallRecord::callerName) != excludedName;
    const bool online = counted && record.get(CallRecord::attributes) == 0;
    const std::int32_t callMinutes =
        MinutesOf(FieldText(record, CallRecord::logOn), FieldText(record, CallRecord::logOff));
    newCallers += record.get(CallRecord::callCount) == 1;
    calls += counted;
    minutes += online ? callMinutes : 0;
    speedCount[SpeedClassOf(record.get(CallRecord::speed))] += counted;
  }
  AddCallStats({.callsToday = calls, .newCallers = newCallers, .speedCount = speedCount, .totalMinutes = minutes},
               stats);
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

namespace {

// Counts the log's records before `end` in pieces of the buffer's size, taking the next piece
// from `next` until none is left or `stop` is set by another thread. The threads of a scan share
// the pieces, so that none of them waits for another's share; `afterPiece` learns each count.
template <typename AfterPiece>
dos::Error CountPieces(const dos::File& log, std::atomic<std::uint64_t>& next, std::uint32_t end,
                       std::string_view excludedName, std::vector<CallRecord>& records, CallStatsState& stats,
                       const std::atomic<bool>& stop, AfterPiece afterPiece) {
  while (!stop.load(std::memory_order_relaxed)) {
    const std::uint64_t at = next.fetch_add(records.size(), std::memory_order_relaxed);
    if (at >= end) break;
    const std::size_t wanted = std::min<std::size_t>(records.size(), end - at);
    const dos::Result<std::size_t> read = log.ReadAt(records.data(), wanted, static_cast<std::uint32_t>(at));
    if (!read.Ok()) return read.error;
    CountCalls(std::span<const CallRecord>(records.data(), read.value), excludedName, stats);
    afterPiece(read.value);
  }
  return dos::Error::Ok;
}

// The helpers of a parallel scan. Join waits for them to finish their parts; when the scan
// ends the program instead, they are stopped and waited for on the way out.
class ScanHelpers {
 public:
  ~ScanHelpers() {
    stop.store(true, std::memory_order_relaxed);
    Join();
  }
  void Join() {
    for (std::thread& helper : helpers) helper.join();
    helpers.clear();
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> helpers;
};

}  // namespace

void ScanCallLog(const std::function<void()>& alongside) {
  dos::File& log = CallLog.LogFile;
  if (!log.IsOpen()) dos::RunError(dos::Error::FileNotOpen);
  CallStats = CallStatsState{};
  const std::string_view excludedName = ControlSettings.excludedName;

  // A large log is counted in pieces shared by several threads, this one among them, which also
  // looks for an end request between its pieces. Records added meanwhile are read after.
  std::uint32_t counted = 0;
  const std::uint32_t size = dos::OrRunError(log.Size());
  const std::size_t parts = std::min<std::size_t>(kScanThreads, size / kRecordsPerScanThread);
  if (parts > 1) {
    // Every buffer is made here, so that the helpers allocate nothing (no memory pool of their
    // own stays behind them).
    std::vector<CallStatsState> partStats(parts);
    std::vector<dos::Error> partErrors(parts, dos::Error::Ok);
    std::vector<std::vector<CallRecord>> buffers(parts, std::vector<CallRecord>(kRecordsPerRead));
    std::atomic<std::uint64_t> next{0};
    {
      ScanHelpers scan;
      for (std::size_t i = 1; i < parts; ++i) {
        scan.helpers.emplace_back([&, i] {
          partErrors[i] =
              CountPieces(log, next, size, excludedName, buffers[i], partStats[i], scan.stop, [](std::size_t) {});
        });
      }
      if (alongside) alongside();
      input::EndRequestPoll endRequests;
      partErrors[0] = CountPieces(log, next, size, excludedName, buffers[0], partStats[0], scan.stop,
                                  [&](std::size_t read) { endRequests.Count(read); });
      scan.Join();
    }
    for (std::size_t i = 0; i < parts; ++i) {
      if (partErrors[i] != dos::Error::Ok) dos::RunError(partErrors[i]);
      AddCallStats(partStats[i], CallStats);
    }
    counted = size;
    dos::OrRunError(log.ReadAt(&CallLog.Record, 1, size - 1));
  }

  dos::OrRunError(log.Seek(counted));
  // No larger than the log: a small board's scan touches no memory it does not fill.
  std::vector<CallRecord> records(std::clamp<std::size_t>(size - counted, 1, kRecordsPerRead));
  input::EndRequestPoll endRequests;
  for (;;) {
    const std::size_t read = dos::OrRunError(log.Read(records.data(), records.size()));
    if (read == 0) break;
    CountCalls(std::span<const CallRecord>(records.data(), read), excludedName, CallStats);
    CallLog.Record = records[read - 1];
    endRequests.Count(read);
  }
  FinishCallStats(CallStats);
  dos::OrRunError(log.Seek(0));
}

}  // namespace tolven::door
