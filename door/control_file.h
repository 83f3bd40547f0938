// The sysop's control file TOLVEN.CTL beside the program: the user file, the caller to leave
// out, names or handles, four colours and the table of labels for security levels.
//
// The file is a DOS text file read line by line: values 1 to 7 (each may be preceded by any
// number of ";" comment lines), then up to 19 label lines "label_level".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/door_states.h"
#include "platform/dos/dos.h"
#include "util/pstring.h"

namespace tolven::door {

inline constexpr std::size_t kLabelSlots = 20;  // slot 20 is never filled from the file
inline constexpr std::size_t kLabelLinesRead = 19;
inline constexpr std::size_t kValueLineLength = 255;
inline constexpr std::size_t kLabelLineLength = 50;

struct LabelSlot {
  util::PString<50> label;
  std::int16_t level = 0;
};

// The four colours by role.
enum ColourRole : std::size_t { kNormalColour = 0, kHighlightColour = 1, kLineColour = 2, kLabelColour = 3 };

struct ControlSettingsState {
  util::Text usersFile;
  util::Text excludedName;  // compared exactly, letter case included
  char nameMode = 0;        // 'H': show handles
  std::array<std::int16_t, 4> colourNumber{};
  std::array<util::PString<12>, 4> colourText{};
  std::array<LabelSlot, kLabelSlots> LabelTable{};
};
extern util::ModuleState<ControlSettingsState, &kDoorStates> ControlSettings;

// The lines of a text file as the parser reads them: the next line cut to `capacity`
// characters (empty at the end of the file), and whether the end has been reached.
struct ControlLines {
  std::function<bool()> AtEnd;
  std::function<std::string(std::size_t capacity)> ReadLine;
};

// A number as the control file writes it: leading spaces skipped, then an optional sign and
// decimal digits or "$" and hexadecimal digits; anything else (a trailing blank, a letter),
// an empty text or a value beyond 32 bits gives 0. The caller keeps as many low bits as its
// field holds.
std::int32_t ControlNumber(std::string_view text);

// The ANSI sequence of colour number n (0-15; 8 is the same as 0); empty for any other number.
util::PString<12> ColourSequence(std::int16_t n);

// Fills `settings` from the lines, in file order.
void ParseControlLines(ControlLines& lines, ControlSettingsState& settings);

// TOLVEN.CTL in the program directory, and the call log LASTCALL.BBS in the system directory.
util::Text ControlFilePath();
util::Text CallLogPath();
// The lines of an open (or failed) text file; reading one that is not open, and every failed
// read, ends the program with a run-time error.
ControlLines FileLines(platform::dos::TextFile& file);

// Reads TOLVEN.CTL from the program directory into ControlSettings and opens the call log.
// A missing control file or call log ends the program through FatalNotFound.
void ReadControlFile();

}  // namespace tolven::door
