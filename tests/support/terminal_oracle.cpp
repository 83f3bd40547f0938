/*
 * Replays a caller's bytes through a Python terminal and compares the resulting screen with the
 * local one. CallerPicture turns the bytes into UTF-8, hands them to the script through a
 * temporary file and cuts the output into text and attributes. PictureDifference takes such a
 * picture apart again and walks it cell by cell against the local dumps. A failed run travels as
 * an empty picture, which the comparison reports as a difference, not as a match.
 */
#include "tests/support/terminal_oracle.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/cp437.h"

namespace tolven::test_support {
namespace {

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

std::string Script() { return std::string(TOLVEN_SOURCE_DIR) + "/tests/support/bbs_terminal.py"; }

// Other bytes below 0x20 are drawn as glyphs. TAB and FF act as controls for xterm alone, so a BBS
// terminal gets their glyphs.
bool IsTerminalControl(std::uint8_t b, bool xterm) {
  return b == 0x07 || b == 0x08 || b == 0x0A || b == 0x0D || b == 0x1B || (xterm && (b == 0x09 || b == 0x0C));
}

// Printable bytes as their code page 437 glyphs; inside an escape sequence every byte is ASCII.
std::string ToUtf8(std::string_view bytes, bool xterm) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (IsTerminalControl(b, xterm) || (b >= 0x20 && b < 0x7F)) {
      text += c;
    } else {
      platform::AppendUtf8(text, b);
    }
  }
  return text;
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A non-zero exit status discards what was read, so a script that fails halfway cannot pass for
  // a short screen.
  if (pclose(pipe) != 0) out.clear();
  return out;
}

}  // namespace

bool TerminalOracleAvailable() { return std::system((Python() + " -c 'import pyte' >/dev/null 2>&1").c_str()) == 0; }

namespace {

// Splits lines of UTF-8 text into their characters.
std::vector<std::vector<char32_t>> Cells(std::string_view text) {
  // Starts with one row, so a closing line feed leaves an empty row at the end: 25 ended lines
  // give 26 rows.
  std::vector<std::vector<char32_t>> rows(1);
  platform::Utf8Decoder decoder;
  for (const char c : text) {
    const std::optional<char32_t> ch = decoder.Feed(static_cast<std::uint8_t>(c));
    if (!ch) continue;
    if (*ch == U'\n') {
      rows.emplace_back();
    } else {
      rows.back().push_back(*ch);
    }
  }
  return rows;
}

// Text after the last line feed is dropped, and an empty text yields no lines, which
// PictureDifference takes as the sign of a failed replay.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    lines.emplace_back(text.substr(at, end - at));
  }
  return lines;
}

bool Blank(char32_t c) { return c == U' ' || c == 0; }

}  // namespace

TerminalPicture CallerPicture(std::string_view callerBytes, const CallerTerminal& terminal) {
  // mkstemp writes the chosen name over the X's, hence a writable array.
  char path[] = "/tmp/tolven-oracle-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  {
    // The inner block closes, and so flushes, the stream before the script reads the file.
    std::ofstream file(path, std::ios::binary);
    file << ToUtf8(callerBytes, terminal.xterm);
  }
  const std::string options = std::string(terminal.xterm ? " --xterm" : "") + " --size " +
                              std::to_string(terminal.columns) + "x" + std::to_string(terminal.lines);
  const std::string out = Run(Python() + " " + Script() + options + " < " + path);
  unlink(path);
  // Moves `split` just past the line feed that ends the last text line; the attributes start
  // there. Output with too few lines gives an empty picture.
  std::size_t split = 0;
  for (int i = 0; i < terminal.lines && split != std::string::npos; ++i) {
    split = out.find('\n', split);
    if (split != std::string::npos) ++split;
  }
  if (split == std::string::npos || split == 0) return {};
  return {out.substr(0, split), out.substr(split)};
}

std::string TerminalScreen(std::string_view callerBytes) { return CallerPicture(callerBytes).text; }

std::string PictureDifference(const TerminalPicture& caller, std::string_view localText,
                              std::string_view localAttributes, int rows) {
  const auto callerCells = Cells(caller.text);
  const auto localCells = Cells(localText);
  const auto callerAttributes = Lines(caller.attributes);
  const auto localAttributeLines = Lines(localAttributes);
  if (callerAttributes.empty()) return "the caller's terminal could not be replayed";
  if (localCells.size() < static_cast<std::size_t>(rows) ||
      localAttributeLines.size() < static_cast<std::size_t>(rows)) {
    return "the local screen has fewer than " + std::to_string(rows) + " rows";
  }
  // The attribute lines set the number of rows, since callerCells has an extra empty row after the
  // last line feed.
  for (std::size_t y = 0; y < callerAttributes.size(); ++y) {
    for (std::size_t x = 0; x < callerCells[y].size(); ++x) {
      const char32_t shown = callerCells[y][x];
      const std::string at = "row " + std::to_string(y + 1) + ", column " + std::to_string(x + 1);
      if (y >= 25 || x >= 80) {
        if (!Blank(shown)) return at + ": outside the 80 x 25 screen, yet not blank";
        continue;
      }
      // Comes after the check for cells outside the screen, so a larger terminal's rows below 25
      // are still tested for blanks.
      if (y >= static_cast<std::size_t>(rows)) continue;
      const char32_t local = localCells[y][x];
      if (shown != local && !(Blank(shown) && Blank(local))) {
        return at + ": the caller sees U+" + std::to_string(shown) + ", the local screen U+" + std::to_string(local);
      }
      // Each cell has two digits, so column 80 (x = 79) takes digits 158 and 159.
      const int callerAttr = std::stoi(callerAttributes[y].substr(2 * x, 2), nullptr, 16);
      const int localAttr = std::stoi(localAttributeLines[y].substr(2 * x, 2), nullptr, 16);
      // The terminal keeps no blink; a blank shows its background alone.
      const int visible = Blank(local) ? 0x70 : 0x7F;
      // 0x87 and 0x07 match because the mask drops the top bit; on a blank 0x1E and 0x17 match
      // too, both leaving 0x10.
      if ((callerAttr & visible) != (localAttr & visible)) {
        return at + ": the caller's attribute is " + callerAttributes[y].substr(2 * x, 2) + ", the local " +
               localAttributeLines[y].substr(2 * x, 2);
      }
    }
  }
  return "";
}

}  // namespace tolven::test_support
