// Dates as the BBS stores them (MM-DD-YY) in the caller's chosen format, and the picture of a
// byte of eight user flags.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/pstring.h"

namespace tolven::texts {

// The stored date in format 1 (DD-MM-YY ), 2 (MM-DD-YY ), 3 (YY-MM-DD ) or 4 (DD-Mmm-YY, the
// month name from the language texts); 0 means the caller's own format, and 0 or a number
// above 4 after that means 4. A date that is not valid gives "Invalid  ".
util::Text FormatDate(std::string_view storedDate, std::uint8_t format);

// "X" for each set flag and "-" for each clear one, flag 1 (the lowest bit) first.
util::PString<8> FormatFlags(std::uint8_t flags);

}  // namespace tolven::texts
