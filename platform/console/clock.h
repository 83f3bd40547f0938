// Time as the PC gave it: the local date and time, and the BIOS tick counter that counts
// ticks since local midnight at 1193182/65536 Hz (about 18.2 a second) and restarts at
// midnight. Tests replace the clock with FakeClock, whose time moves only when told to.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace tolven::platform {

struct LocalDateTime {
  int year = 1995, month = 1, day = 1;
  int dayOfWeek = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// Idle waits block until input arrives or this much time has passed.
inline constexpr int kTickMicroseconds = 54925;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() = 0;
  // A plain timed wait (no polling of the door's input).
  virtual void Sleep(std::uint32_t milliseconds) = 0;
  // Gives the processor back until input may be waiting, for at most one tick.
  virtual void IdleWait() = 0;
  // Gives the processor back until input may be waiting or the tick counter shows `tick`, at
  // least until the next tick and at most until midnight, when the counter starts again. A
  // clock that cannot wait long waits one tick (IdleWait), as test clocks do.
  virtual void IdleWaitUntil(std::uint32_t tick);
  // Ticks since local midnight; clocks that know the time finer than hundredths say so here.
  virtual std::uint32_t Ticks();
};

// How long a wait until the counter shows `tick` lasts, `microsOfDay` after local midnight: at
// least to the next tick, at most to midnight; a tick counted before midnight that has passed
// since waits to the next tick.
std::int64_t MicrosUntilTick(std::uint32_t tick, std::int64_t microsOfDay);

// The clock in use: the real one unless a test installed another.
Clock& TheClock();
void SetClock(Clock* clock);  // nullptr: back to the real clock

LocalDateTime Now();
// Ticks since local midnight of the clock in use.
std::uint32_t TickCount();
std::uint32_t TicksAt(const LocalDateTime& t);
void Sleep(std::uint32_t milliseconds);
void IdleWait();
void IdleWaitUntil(std::uint32_t tick);

// Today as MM-DD-YY.
util::PString<8> DateText();
// The time of day as HH:MM, with ":SS" and then ".hh" when asked.
util::PString<15> TimeText(bool withSeconds, bool withHundredths);

// A clock for tests: starts at 1995-12-21 (a Thursday) 10:00:00. Sleep and IdleWait advance it
// (IdleWait by one tick), so loops that wait for time end without real waiting.
class FakeClock : public Clock {
 public:
  FakeClock();
  LocalDateTime Now() override;
  void Sleep(std::uint32_t milliseconds) override;
  void IdleWait() override;
  std::uint32_t Ticks() override;

  void Set(const LocalDateTime& t);
  void AdvanceMilliseconds(std::uint64_t ms);
  void AdvanceTicks(std::uint32_t ticks);
  std::uint64_t IdleWaits() const { return idleWaits_; }

 private:
  std::int64_t microsSinceEpochDay_ = 0;  // microseconds since the start day's midnight
  LocalDateTime start_;
  std::uint64_t idleWaits_ = 0;
};

}  // namespace tolven::platform
