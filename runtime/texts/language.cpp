// A language text file (.RAL) starts with the number of texts N, then N stored starts (16 bits
// each, text n at 2n); a stored start v is the file position v - v / 256. At that position is
// the text's colour attribute, then its characters up to the next text's start (the last text
// runs to the end of the file). Every read is bounded by the file, so a damaged file gives
// empty or default texts.
#include "runtime/texts/language.h"

#include <array>
#include <optional>

#include "platform/dos/halt.h"
#include "runtime/texts/default_texts.h"
#include "util/text.h"

namespace tolven::texts {

namespace {

namespace dos = platform::dos;
// Bytes of the open text file at `position`, all of them or none (an input/output error).
template <std::size_t N>
bool ReadAt(std::uint32_t position, std::array<std::uint8_t, N>& into, std::size_t count) {
  if (Language.TextFile.Seek(position) != dos::Error::Ok) return false;
  const dos::Result<std::size_t> got = Language.TextFile.ReadBytes(into.data(), count);
  return got.Ok() && got.value == count;
}

std::optional<std::uint32_t> StoredStart(std::uint32_t wordPosition) {
  std::array<std::uint8_t, 2> word{};
  if (!ReadAt(wordPosition, word, 2)) return std::nullopt;
  const std::uint16_t stored = static_cast<std::uint16_t>(word[0] | (word[1] << 8));
  return stored - stored / 256u;
}

std::optional<std::uint32_t> FileSize() {
  const dos::Result<std::uint32_t> size = Language.TextFile.Size();
  if (!size.Ok()) return std::nullopt;
  return size.value;
}

util::Text ColourCode(std::uint8_t attribute) { return util::Concat("`A", util::NumText(attribute), ":"); }

// The text n as stored, coloured; nullopt on an input/output error.
std::optional<util::Text> StoredText(std::uint16_t n) {
  const auto start = StoredStart(2u * n);
  const auto end = n == Language.TextCount ? FileSize() : StoredStart(2u * n + 2u);
  if (!start || !end) return std::nullopt;

  std::array<std::uint8_t, 256> bytes{};
  if (!ReadAt(*start, bytes, 1)) return std::nullopt;
  const std::uint8_t attribute = bytes[0];
  // The length byte of E - S - 1, also when the end does not lie after the start.
  const std::size_t length = static_cast<std::uint8_t>(*end - *start - 1);
  if (!ReadAt(*start + 1, bytes, length)) return std::nullopt;

  util::Text text(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
  const bool marked = text.find(util::Char(255)) != std::string_view::npos;
  while (!text.empty() && (text.back() == '\0' || util::Byte(text.back()) == 255)) text.pop_back();
  if (attribute == 0) return text;

  const std::size_t space = marked ? text.find(' ') : std::string_view::npos;
  if (space == std::string_view::npos) return util::Concat(ColourCode(attribute), text);
  return util::Concat(text.substr(0, space + 1), ColourCode(attribute), text.substr(space + 1));
}

}  // namespace

util::Text GetText(std::uint16_t n) {
  util::Text result;
  if (n != 0 && n <= Language.TextCount && Language.TextFile.IsOpen()) {
    const auto stored = StoredText(n);
    if (!stored) return util::Text();
    result = *stored;
  }
  if (result.empty()) result = DefaultText(n);
  return result;
}

namespace {

// The length of the code as GetText makes it at the front of `text` ("`A", the attribute in one
// to three digits, a colon), or 0.
std::size_t ColourCodeLength(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (!text.starts_with("`A") || colon == std::string_view::npos || colon < 3 || colon > 5) return 0;
  for (char c : text.substr(2, colon - 2)) {
    if (c < '0' || c > '9') return 0;
  }
  return colon + 1;
}

}  // namespace

ColouredText SplitColourCode(std::string_view text) {
  if (const std::size_t length = ColourCodeLength(text); length != 0)
    return {text.substr(0, length), util::Text(text.substr(length))};
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {{}, util::Text(text)};
  const std::string_view after = text.substr(space + 1);
  const std::size_t length = ColourCodeLength(after);
  if (length == 0) return {{}, util::Text(text)};
  return {after.substr(0, length), util::Concat(text.substr(0, space + 1), after.substr(length))};
}

void CloseLanguage() {
  if (Language.TextFile.IsOpen()) static_cast<void>(Language.TextFile.Close());
  Language.TextCount = 0;
}

}  // namespace tolven::texts
