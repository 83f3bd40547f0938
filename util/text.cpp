#include "util/text.h"

#include <algorithm>
#include <limits>

namespace tolven::util {

namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// The value of a hexadecimal digit in either case, or -1.
int HexDigitValue(char ch) {
  // Folding the case first lets the table hold capitals only; the position found is the value, so
  // 'b' becomes 'B' and gives 11.
  const std::size_t at = kHexDigits.find(UpCaseChar(ch));
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// The code page 437 letters with accents that have an upper-case form.
struct CaseMapping {
  std::uint8_t lower, upper;
};
constexpr CaseMapping kAccentedLetters[] = {
    {129, 154},  // u umlaut
    {130, 144},  // e acute
    {132, 142},  // a umlaut
    {134, 143},  // a ring
    {135, 128},  // c cedilla
    {145, 146},  // ae
    {148, 153},  // o umlaut
    {164, 165},  // n tilde
};

}  // namespace

Text NumText(std::int32_t n) {
  // Zero needs this exit too, because the loop below would produce no digits for it.
  if (n <= 0) return "0";
  // Ten places hold the largest value, 2147483647.
  char digits[10];
  std::size_t count = 0;
  // Digits come out lowest first, 120 as '0', '2', '1', so the copy into the result runs
  // backwards.
  for (auto v = static_cast<std::uint32_t>(n); v != 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  Text result;
  while (count > 0) result.push_back(digits[--count]);
  return result;
}

Text RepeatChar(char ch, std::uint8_t n) {
  Text result;
  result.resize(n, ch);
  return result;
}

Text PadLeftWith(std::string_view s, std::size_t w, char ch) {
  Text result;
  // The subtraction is unsigned and would wrap to a huge count if s were longer than w.
  if (s.size() < w) result.resize(w - s.size(), ch);
  result.append(s);
  return result;
}

Text PadLeft(std::string_view s, std::size_t w) { return PadLeftWith(s, w, ' '); }

Text PadRightWith(std::string_view s, std::size_t w, char ch) {
  Text result(s);
  // Without this test, resize would shorten a text longer than w.
  if (result.size() < w) result.resize(w, ch);
  return result;
}

Text PadRight(std::string_view s, std::size_t w) { return PadRightWith(s, w, ' '); }

std::optional<std::int32_t> ReadNumber(std::string_view s) {
  const Text trimmed = Trim(s);
  std::string_view rest = trimmed.view();
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const bool hex = !rest.empty() && rest.front() == '$';
  if (hex) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;

  // Decimal must fit a signed 32-bit value (one more for the negative end); hexadecimal
  // may use all 32 bits, read as a signed value.
  const std::uint64_t limit = hex ? std::numeric_limits<std::uint32_t>::max()
                                  : std::uint64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  std::uint64_t value = 0;
  for (char ch : rest) {
    int digit;
    if (hex) {
      digit = HexDigitValue(ch);
    } else {
      digit = ch >= '0' && ch <= '9' ? ch - '0' : -1;
    }
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
    if (value > limit) return std::nullopt;
  }
  const auto magnitude = static_cast<std::uint32_t>(value);
  const std::uint32_t result = negative ? 0u - magnitude : magnitude;
  return static_cast<std::int32_t>(result);
}

std::int32_t TextToNum(std::string_view s) { return ReadNumber(s).value_or(0); }

Text HexByte(std::uint8_t b) {
  Text result;
  result.push_back(kHexDigits[b >> 4]);
  result.push_back(kHexDigits[b & 0x0F]);
  return result;
}

std::uint8_t HexToByte(std::string_view s) {
  std::uint8_t value = 0;
  for (char ch : s) {
    const int digit = HexDigitValue(ch);
    // The cast keeps the low 8 bits, so the last two digits win: "123" runs through 1 and 18 to
    // 291, which is stored as 35, the value of "23".
    if (digit >= 0) value = static_cast<std::uint8_t>(value * 16 + digit);
  }
  return value;
}

char LastChar(std::string_view s) { return s.empty() ? '\0' : s.back(); }

bool IsBlank(char ch) {
  const std::uint8_t b = Byte(ch);
  return b == 0 || b == 9 || b == 32 || b == 255;
}

Text TrimLeft(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size() && IsBlank(s[start])) ++start;
  return Text(s.substr(start));
}

Text TrimRight(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  return Text(s.substr(0, end));
}

Text Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

Text DirWithSlash(std::string_view s) {
  Text result = Trim(s);
  const char last = LastChar(result);
  // A drive such as "C:" is left alone, while "C:\DOOR" becomes "C:\DOOR\".
  if (!result.empty() && last != ':' && last != '\\') result.push_back('\\');
  return result;
}

char UpCaseChar(char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<char>(ch - 'a' + 'A');
  for (const CaseMapping& m : kAccentedLetters)
    if (Byte(ch) == m.lower) return Char(m.upper);
  return ch;
}

Text UpCaseText(std::string_view s) {
  Text result(s);
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = UpCaseChar(result[i]);
  return result;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string AsciiUpper(std::string_view s) {
  std::string upper(s);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string AsciiLower(std::string_view s) {
  std::string lower(s);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace tolven::util
