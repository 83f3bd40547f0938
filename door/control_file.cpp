/*
 * Turns the sysop's control file into ControlSettings and opens the call log for the rest of the
 * run. ReadControlFile wraps the text file in two callbacks, so ParseControlLines needs only a
 * source of lines. The parser takes values strictly by position, so their order in the file
 * matters. Numbers go through ControlNumber, which gives 0 for bad text instead of failing, and
 * are then cut to 16 bits.
 */
#include "door/control_file.h"

#include "door/call_log_state.h"
#include "door/closing.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/state/door_state.h"
#include "util/text.h"

namespace tolven::door {

util::ModuleState<ControlSettingsState, &kDoorStates> ControlSettings;

namespace {

namespace dos = platform::dos;

// SGR sequences of the colour numbers 0-15; 8 is plain black, not a bright one.
constexpr std::array<std::string_view, 16> kColourSequences = {
    "\x1b[0;30m", "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m",  // 0 black, 1 blue, 2 green, 3 cyan
    "\x1b[0;31m", "\x1b[0;35m", "\x1b[0;33m", "\x1b[0;37m",  // 4 red, 5 magenta, 6 brown, 7 grey
    "\x1b[0;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m",  // 8 black again, 9-11 bright
    "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m",  // 12-15 bright
};

// Letters get their hexadecimal value first and the base check then decides: 'A' is 10, accepted
// in base 16 but -1 in base 10.
int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The next line that is not a comment; the empty line at the end of the file stops the search.
std::string ValueLine(ControlLines& lines) {
  // A blank line ends the search too, so it counts as an empty value and uses up its position.
  std::string line;
  do {
    line = lines.ReadLine(kValueLineLength);
  } while (!line.empty() && line.front() == ';');
  return line;
}

std::int16_t LowBits(std::int32_t n) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(n)); }

}  // namespace

std::int32_t ControlNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], base);
    if (digit < 0) return 0;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    // Checked after each digit, so value fits 32 bits before the next multiplication and the
    // 64-bit product cannot overflow.
    if (value > 0xFFFFFFFFull) return 0;
  }
  if (base == 16) {
    // Hexadecimal is taken as a bit pattern: "$FFFFFFFF" gives -1, while decimal "4294967295"
    // exceeds the limit below and gives 0.
    const auto bits = static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(negative ? 0u - bits : bits);
  }
  const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
  if (value > limit) return 0;
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value));
}

util::PString<12> ColourSequence(std::int16_t n) {
  if (n < 0 || n >= static_cast<std::int16_t>(kColourSequences.size())) return {};
  return kColourSequences[static_cast<std::size_t>(n)];
}

void ParseControlLines(ControlLines& lines, ControlSettingsState& settings) {
  settings.usersFile = std::string_view(ValueLine(lines));
  settings.excludedName = util::Trim(ValueLine(lines));

  std::string modeLine;
  do {
    // One character is enough to tell a comment from a value, and "handles" and "H" both end up as
    // 'H'.
    modeLine = lines.ReadLine(1);
  } while (modeLine == ";");
  settings.nameMode = modeLine.empty() ? '\0' : util::UpCaseChar(modeLine.front());

  for (std::size_t k = 0; k < settings.colourNumber.size(); ++k) {
    settings.colourNumber[k] = LowBits(ControlNumber(ValueLine(lines)));
    settings.colourText[k] = ColourSequence(settings.colourNumber[k]);
  }

  std::size_t filled = 0;
  while (filled < kLabelLinesRead && !lines.AtEnd()) {
    const std::string line = lines.ReadLine(kLabelLineLength);
    const std::size_t underscore = line.find('_');
    LabelSlot& slot = settings.LabelTable[filled];
    // "Sysop_100" gives label "Sysop" and level 100; a bare "100" gives level 100 an empty label.
    if (underscore == std::string::npos) {
      slot.label.clear();
      slot.level = LowBits(ControlNumber(std::string_view(line).substr(0, 6)));
    } else {
      const std::string_view label = std::string_view(line).substr(0, underscore);
      // Skipped without counting, so such a line uses up none of the 19 slots.
      if (label == ";") continue;
      slot.label = label;
      slot.level = LowBits(ControlNumber(std::string_view(line).substr(underscore + 1, 6)));
    }
    ++filled;
  }
}

util::Text ControlFilePath() { return util::Concat(state::Door.ProgramDir, "TOLVEN.CTL"); }

util::Text CallLogPath() { return util::Concat(state::Config.BbsSystemDir, "LASTCALL.BBS"); }

// Both callbacks hold the file by reference, so it must outlive the returned lines.
ControlLines FileLines(dos::TextFile& file) {
  return {
      [&file] {
        if (!file.IsOpen()) dos::RunError(dos::Error::FileNotOpen);
        return file.Eof();
      },
      [&file](std::size_t capacity) {
        if (!file.IsOpen()) dos::RunError(dos::Error::FileNotOpen);
        std::string line;
        dos::OrRunError(file.ReadLine(line, capacity));
        return line;
      },
  };
}

void ReadControlFile() {
  dos::TextFile file;
  const dos::Error opened = file.OpenRead(ControlFilePath());
  if (opened == dos::Error::FileNotFound) FatalNotFound("TOLVEN.CTL");

  // A file that could not be opened for another reason fails at its first read.
  ControlLines lines = FileLines(file);
  ParseControlLines(lines, ControlSettings);
  static_cast<void>(file.Close());

  // The log stays open in the shared state for the scan and the list pages; only a missing file
  // ends the program here.
  const dos::Error logOpened = CallLog.LogFile.Open(CallLogPath(), dos::kReadShared, CallRecord::kSize);
  if (logOpened == dos::Error::FileNotFound) FatalNotFound("LASTCALL.BBS");
}

}  // namespace tolven::door
