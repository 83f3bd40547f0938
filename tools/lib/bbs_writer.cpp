/*
 * Turns text lines and language texts into the byte layouts BBS files use, and moves whole files
 * between memory and disk. Both RalFileBytes forms end in the vector one, which fills its header
 * through PutWord and RalStoredStart. The builders only return bytes; WriteBytes puts them on
 * disk.
 */
#include "tools/lib/bbs_writer.h"

#include <fstream>
#include <iterator>

namespace tolven::tools {
namespace {

// Low byte first, so 0x0200 becomes 00 02. Both bytes must already exist in the string.
void PutWord(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

// The path must be absolute, as nothing adds a root: "tmp" would give "Z:tmp".
std::string DosFormPath(std::string_view linuxPath) {
  std::string dos = "Z:";
  for (char ch : linuxPath) dos.push_back(ch == '/' ? '\\' : ch);
  return dos;
}

void WriteBytes(const std::string& linuxPath, std::string_view bytes) {
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Closing flushes, so this one check covers a failed open, write or flush.
  if (!out) throw std::runtime_error("cannot write " + linuxPath);
}

std::string ReadBytes(const std::string& linuxPath) {
  std::ifstream in(linuxPath, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + linuxPath);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string DosTextLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  return text;
}

std::uint16_t RalStoredStart(std::uint32_t position) {
  // The low byte is never 255: 254 stays 254, 255 becomes 256, and 256 - 256 / 256 is 255 again.
  // The last position that fits is 65279.
  const std::uint32_t stored = position + position / 255;
  if (stored > 0xFFFF) throw std::runtime_error("language file too large for 16-bit text starts");
  return static_cast<std::uint16_t>(stored);
}

std::string RalFileBytes(const std::vector<LanguageText>& texts) {
  if (texts.size() > 0xFFFF) throw std::runtime_error("too many language texts");
  // The count, one start word per text, then each text as its attribute and characters.
  std::string bytes(2 + 2 * texts.size(), '\0');
  PutWord(bytes, 0, static_cast<std::uint16_t>(texts.size()));
  for (std::size_t n = 1; n <= texts.size(); ++n) {
    // The size before the appends is where text n starts; with two texts the header takes 6 bytes,
    // so text 1 starts at 6.
    PutWord(bytes, 2 * n, RalStoredStart(static_cast<std::uint32_t>(bytes.size())));
    bytes.push_back(static_cast<char>(texts[n - 1].attribute));
    bytes.append(texts[n - 1].text);
  }
  return bytes;
}

std::string RalFileBytes(const std::map<std::uint16_t, LanguageText>& texts, std::uint16_t count) {
  if (count == 0 && !texts.empty()) count = texts.rbegin()->first;
  std::vector<LanguageText> all(count);
  // Numbers beyond the count are dropped, and so is 0, which would index before the first element.
  for (const auto& [number, text] : texts)
    if (number >= 1 && number <= count) all[number - 1] = text;
  return RalFileBytes(all);
}

}  // namespace tolven::tools
