// The numbers of the language texts the runtime shows itself (inline codes name others).
#pragma once

#include <cstdint>

namespace tolven::texts {

inline constexpr std::uint16_t kTextAccessSuspended = 37;  // the sysop's lock-out, without LOCKOUT.*
inline constexpr std::uint16_t kTextMinutes = 40;
inline constexpr std::uint16_t kTextTimeLimitExceeded = 64;
inline constexpr std::uint16_t kTextTimeWarning = 65;
inline constexpr std::uint16_t kTextInactivityTimeout = 66;
inline constexpr std::uint16_t kTextInactivityWarning = 67;
inline constexpr std::uint16_t kTextMorePrompt = 68;
inline constexpr std::uint16_t kTextShellLeave = 72;
inline constexpr std::uint16_t kTextShellBack = 73;
inline constexpr std::uint16_t kTextOn = 117;
inline constexpr std::uint16_t kTextOff = 118;
inline constexpr std::uint16_t kTextSunday = 251;  // then Monday to Saturday
// The month names are texts 384 (January) to 395: this number plus the month.
inline constexpr std::uint16_t kTextMonthNameBase = 383;
inline constexpr std::uint16_t kTextFunctionKeyCommand = 473;  // before a function key's command
// The date format names are texts 477 to 480: this number plus the format.
inline constexpr std::uint16_t kTextDateFormatNameBase = 476;
inline constexpr std::uint16_t kTextNobody = 489;      // where no forward name is set
inline constexpr std::uint16_t kTextSexUnknown = 651;  // then male, female

}  // namespace tolven::texts
