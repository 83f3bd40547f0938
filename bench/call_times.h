// The times of the benchmarks' logged calls: call i logs on at minute 7i of the day (7 and
// 1440 share no factor, so 1440 calls in a row take every HH:MM) and stays up to 89 minutes,
// past midnight at times. No form of time a scan reads is left out.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tolven::bench {

// "HH:MM" of minute `m` after the start of a day, on the clock of the day it falls in.
inline std::string ClockText(std::size_t m) {
  char text[8];
  std::snprintf(text, sizeof text, "%02zu:%02zu", m / 60 % 24, m % 60);
  return text;
}

inline std::string LogOnText(std::size_t call) { return ClockText(call * 7 % 1440); }
inline std::string LogOffText(std::size_t call) { return ClockText(call * 7 % 1440 + call % 90); }

}  // namespace tolven::bench
