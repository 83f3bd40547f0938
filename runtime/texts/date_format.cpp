/*
 * Turns a stored date and a byte of flags into display text. FormatDate cuts the date into pieces
 * by position, checks their values, then joins the original characters again in the chosen order,
 * so leading zeros are kept.
 */
#include "runtime/texts/date_format.h"

#include "runtime/state/drop_state.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::texts {
namespace {

// The low byte of the number written by a piece of the stored date.
std::uint8_t PieceValue(std::string_view piece) { return static_cast<std::uint8_t>(util::TextToNum(piece)); }

// Characters `from` (counted from 1) onward, at most `count` of them; empty past the end.
std::string_view Chars(std::string_view s, std::size_t from, std::size_t count) {
  // The test comes first because substr throws when its start lies past the end; a short date
  // gives empty pieces instead.
  return from > s.size() ? std::string_view{} : s.substr(from - 1, count);
}

}  // namespace

util::Text FormatDate(std::string_view storedDate, std::uint8_t format) {
  const std::string_view date = storedDate.substr(0, 8);
  const std::string_view month = Chars(date, 1, 2), day = Chars(date, 4, 2), year = Chars(date, 7, 2);
  const std::uint8_t monthValue = PieceValue(month);
  const std::uint8_t dayValue = PieceValue(day);
  const std::uint8_t yearValue = PieceValue(year);
  if (monthValue < 1 || monthValue > 12 || dayValue < 1 || dayValue > 31 || yearValue >= 100) return "Invalid  ";

  if (format == 0) format = state::Drop.exitInfo.User().get(state::UserRecord::dateFormat);
  if (format == 0 || format > 4) format = 4;
  switch (format) {
    case 1: return util::Concat(day, "-", month, "-", year, " ");
    case 2: return util::Concat(month, "-", day, "-", year, " ");
    case 3: return util::Concat(year, "-", month, "-", day, " ");
    // The separators come from the stored date itself: 12-25-95 gives "25-", the text for month 12
    // and "-95".
    default: return util::Concat(Chars(date, 4, 3), GetText(kTextMonthNameBase + monthValue), Chars(date, 6, 3));
  }
}

util::PString<8> FormatFlags(std::uint8_t flags) {
  util::PString<8> picture;
  // Stops after the highest set flag, and the resize fills the rest: 5 gives "X-X", then
  // "X-X-----".
  for (; flags != 0; flags >>= 1) picture.push_back((flags & 1) != 0 ? 'X' : '-');
  picture.resize(8, '-');
  return picture;
}

}  // namespace tolven::texts
