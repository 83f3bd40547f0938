// The BBS configuration files: CONFIG.RA (6331 bytes), MODEM.RA (1159 bytes) and the entries of
// LIMITS.RA (80 bytes each). Only the fields named here are interpreted.
#pragma once

#include <cstdint>

#include "util/record.h"

namespace tolven::state {

struct BbsConfig : util::Record<6331> {
  static constexpr util::U16Field version{0};  // 0x200 (2.00) or higher is required
  static constexpr util::Reserved reserved2{2, 593};
  // Paging hours, Sunday first: pageStart(day), pageEnd(day).
  static constexpr std::uint16_t pageStartAt = 595;
  static constexpr std::uint16_t pageEndAt = 637;
  static constexpr util::TextField textPath{812, 60};
  static constexpr util::TextField msgBasePath{995, 60};
  static constexpr util::TextField systemPath{1056, 60};
  static constexpr util::TextField systemName{1258, 30};
  static constexpr util::TextField logFileName{1410, 60};
  static constexpr util::BoolField directWrite{1475};
  static constexpr util::BoolField snowCheck{1476};
  static constexpr util::BoolField allowTextCommands{1496};  // Ctrl-X runs a program
  static constexpr util::U8Field statusFore{1524};
  static constexpr util::U8Field statusBack{1525};
  static constexpr util::U8Field windowFore{1528};
  static constexpr util::U8Field windowBack{1529};
  static constexpr util::BoolField multiLine{1538};
  static constexpr util::U8Field logStyle{1547};         // 0: date and node tag in log lines
  static constexpr std::uint16_t functionKeysAt = 1552;  // Alt-F1..Alt-F10
  static constexpr util::BoolField shellHook{3026};
  static constexpr util::TextField semaphorePath{3027, 60};
  static constexpr util::Reserved reserved3088{3088, 3243};
};
static_assert(util::EndOf(BbsConfig::reserved3088) == BbsConfig::kSize);

constexpr util::TextField PageStart(int day) {
  return {static_cast<std::uint16_t>(BbsConfig::pageStartAt + 6 * day), 5};
}
constexpr util::TextField PageEnd(int day) { return {static_cast<std::uint16_t>(BbsConfig::pageEndAt + 6 * day), 5}; }
// Sysop function-key command n (1 to 10).
constexpr util::TextField FunctionKey(int n) {
  return {static_cast<std::uint16_t>(BbsConfig::functionKeysAt + 61 * (n - 1)), 60};
}

// Bytes that get defaults before CONFIG.RA is read.
inline constexpr std::uint16_t kConfigDefaultsSeven[] = {1522, 1525, 1528};
inline constexpr std::uint16_t kConfigDefaultsFifteen[] = {1527, 1543, 2586, 2953};

struct ModemConfig : util::Record<1159> {
  static constexpr util::Reserved reserved0{0, 10};
  static constexpr util::BoolField sendBreak{10};
  static constexpr util::Reserved reserved11{11, 832};
  static constexpr util::TextField errorFreeSuffix{843, 15};
  static constexpr util::Reserved reserved859{859, 300};
};
static_assert(util::EndOf(ModemConfig::reserved859) == ModemConfig::kSize);

struct LimitsEntry : util::Record<80> {
  static constexpr util::U16Field limitLevel{0};
  static constexpr util::U16Field dailyMinutes{2};
  static constexpr std::uint16_t downloadKBAt = 4;  // twelve limits, see DownloadLimitFor
  static constexpr util::Reserved reserved28{28, 52};
};
static_assert(util::EndOf(LimitsEntry::reserved28) == LimitsEntry::kSize);

// The download limit of an entry for a connect speed: 300, 1200, 2400, 4800, 7200, 9600,
// 12000, 14400, 16800, 19200 bps, any other speed (offset 24), a local call (offset 26).
constexpr util::U16Field DownloadLimitFor(std::uint16_t baud) {
  constexpr std::uint16_t kSpeeds[] = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200};
  if (baud == 0) return {26};
  for (int i = 0; i < 10; ++i)
    if (kSpeeds[i] == baud) return {static_cast<std::uint16_t>(LimitsEntry::downloadKBAt + 2 * i)};
  return {24};
}

}  // namespace tolven::state
