// The local clock and the BIOS tick counter. A tick is 65536 / 1193182 seconds (the PC timer
// chip's input clock divided by 65536); the count starts at 0 at local midnight.
#include "platform/console/clock.h"

#include <algorithm>
#include <ctime>

#include "platform/console/wait_sources.h"
#include "platform/dos/system_calls.h"
#include "util/module_state.h"
#include "util/text.h"

namespace tolven::platform {
namespace {

constexpr std::int64_t kTimerHertz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;

std::uint32_t TicksAtMicros(std::int64_t microsOfDay) {
  return static_cast<std::uint32_t>(microsOfDay * kTimerHertz / (kTimerDivisor * kMicrosPerSecond));
}

// The first microsecond of the day at which the counter shows `tick`.
std::int64_t MicrosAtTick(std::int64_t tick) {
  const std::int64_t scaled = tick * kTimerDivisor * kMicrosPerSecond;
  return (scaled + kTimerHertz - 1) / kTimerHertz;
}

std::int64_t MicrosOfDay(const LocalDateTime& t) {
  return ((static_cast<std::int64_t>(t.hour) * 60 + t.minute) * 60 + t.second) * kMicrosPerSecond +
         static_cast<std::int64_t>(t.hundredths) * 10'000;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(std::int64_t days, LocalDateTime& t) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  // 1970-01-01 was a Thursday.
  t.dayOfWeek = static_cast<int>(((days - 719468) % 7 + 11) % 7);
}

class RealClock : public Clock {
 public:
  LocalDateTime Now() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.dayOfWeek = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second stays inside the minute
    t.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return t;
  }

  void Sleep(std::uint32_t milliseconds) override {
    FlushWaitSourcesBeforeWait();  // what was written just before the wait shows during it
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
    sys::RetryOnInterrupt([&] { return sys::Nanosleep(&remaining, &remaining); });
  }

  void IdleWait() override { WaitOnSources(kTickMicroseconds); }

  // From the microsecond, so that a wait that ends at a tick's first microsecond finds it shown.
  std::uint32_t Ticks() override { return TicksAtMicros(MicrosOfDayNow()); }

  void IdleWaitUntil(std::uint32_t tick) override { WaitOnSources(MicrosUntilTick(tick, MicrosOfDayNow())); }

 private:
  // Microseconds since local midnight, finer than Now()'s hundredths.
  static std::int64_t MicrosOfDayNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const std::int64_t seconds =
        (static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + (local.tm_sec > 59 ? 59 : local.tm_sec);
    return seconds * kMicrosPerSecond + now.tv_nsec / 1000;
  }
};

RealClock& Real() {
  static RealClock clock;
  return clock;
}

Clock* installed = nullptr;
const util::ResetAction kRealClockReset([] { installed = nullptr; });

}  // namespace

std::int64_t MicrosUntilTick(std::uint32_t tick, std::int64_t microsOfDay) {
  const std::int64_t now = TicksAtMicros(microsOfDay);
  // A tick more than half a day ahead was counted before midnight: the counter has started
  // again since, and the wait is to the next tick.
  const bool counterRestarted = tick > now + TicksAtMicros(kMicrosPerDay / 2);
  const std::int64_t target = counterRestarted ? now + 1 : std::max<std::int64_t>(tick, now + 1);
  return std::min(MicrosAtTick(target), kMicrosPerDay) - microsOfDay;
}

std::uint32_t Clock::Ticks() { return TicksAt(Now()); }
void Clock::IdleWaitUntil(std::uint32_t) { IdleWait(); }

Clock& TheClock() { return installed != nullptr ? *installed : Real(); }
void SetClock(Clock* clock) { installed = clock; }

LocalDateTime Now() { return TheClock().Now(); }
std::uint32_t TickCount() { return TheClock().Ticks(); }
std::uint32_t TicksAt(const LocalDateTime& t) { return TicksAtMicros(MicrosOfDay(t)); }
void Sleep(std::uint32_t milliseconds) { TheClock().Sleep(milliseconds); }
void IdleWait() { TheClock().IdleWait(); }
void IdleWaitUntil(std::uint32_t tick) { TheClock().IdleWaitUntil(tick); }

namespace {
util::Text TwoDigits(int n) { return util::PadLeftWith(util::NumText(n), 2, '0'); }
}  // namespace

util::PString<8> DateText() {
  const LocalDateTime now = Now();
  return util::Concat(TwoDigits(now.month), "-", TwoDigits(now.day), "-", TwoDigits(now.year % 100));
}

util::PString<15> TimeText(bool withSeconds, bool withHundredths) {
  const LocalDateTime now = Now();
  util::Text result = util::Concat(TwoDigits(now.hour), ":", TwoDigits(now.minute));
  if (withSeconds) result.append(util::Concat(":", TwoDigits(now.second)));
  if (withHundredths) result.append(util::Concat(".", TwoDigits(now.hundredths)));
  return result;
}

FakeClock::FakeClock() {
  LocalDateTime start;
  start.year = 1995;
  start.month = 12;
  start.day = 21;
  start.hour = 10;
  Set(start);
}

LocalDateTime FakeClock::Now() {
  const std::int64_t dayOffset = microsSinceEpochDay_ / kMicrosPerDay;
  const std::int64_t micros = microsSinceEpochDay_ % kMicrosPerDay;
  LocalDateTime t;
  CivilFromDays(DaysFromCivil(start_.year, start_.month, start_.day) + dayOffset, t);
  std::int64_t seconds = micros / kMicrosPerSecond;
  t.hundredths = static_cast<int>(micros % kMicrosPerSecond / 10'000);
  t.second = static_cast<int>(seconds % 60);
  seconds /= 60;
  t.minute = static_cast<int>(seconds % 60);
  t.hour = static_cast<int>(seconds / 60);
  return t;
}

std::uint32_t FakeClock::Ticks() { return TicksAtMicros(microsSinceEpochDay_ % kMicrosPerDay); }

void FakeClock::Sleep(std::uint32_t milliseconds) { AdvanceMilliseconds(milliseconds); }

void FakeClock::IdleWait() {
  ++idleWaits_;
  AdvanceTicks(1);
}

void FakeClock::Set(const LocalDateTime& t) {
  start_ = t;
  microsSinceEpochDay_ = MicrosOfDay(t);
}

void FakeClock::AdvanceMilliseconds(std::uint64_t ms) { microsSinceEpochDay_ += static_cast<std::int64_t>(ms) * 1000; }

// Moves the time so that the counter shows exactly `ticks` more, keeping the position inside
// the tick as far as whole microseconds allow. Past midnight the day changes and the counter
// goes on from 0.
void FakeClock::AdvanceTicks(std::uint32_t ticks) {
  const std::int64_t dayStart = microsSinceEpochDay_ / kMicrosPerDay * kMicrosPerDay;
  const std::int64_t micros = microsSinceEpochDay_ - dayStart;
  const std::int64_t tick = TicksAtMicros(micros);
  const std::int64_t target = tick + ticks;
  std::int64_t advanced = micros + MicrosAtTick(target) - MicrosAtTick(tick);
  if (advanced >= MicrosAtTick(target + 1)) advanced = MicrosAtTick(target + 1) - 1;
  microsSinceEpochDay_ = dayStart + advanced;
}

}  // namespace tolven::platform
