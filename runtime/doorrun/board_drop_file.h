// The drop files of today's boards (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT): where the
// door finds one and what it says about the caller. Each format is read by line number; what a
// file leaves out or empty takes the default below, and a field that is there but cannot be
// read makes the whole file a bad one, told with its line.
//   name      the real name, else the alias (required); alias: the name where there is none
//   security  10          minutes left 60
//   node      the file's, else /N:n, DOOR_NODE, SBBSNNUM, else a DORINFOn.DEF's n, else 1
//   speed     38400 for a remote call that names none (65535 at most)
//   emulation ANSI        screen length 24
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::doorrun {

enum class DropFormat { Door32, DoorSys, DorInfo, ChainTxt };
std::string_view FormatName(DropFormat format);  // "DOOR32.SYS", "DOOR.SYS", "DORINFOn.DEF", "CHAIN.TXT"

enum class Emulation { Ascii, Ansi, Avatar };
std::string_view EmulationName(Emulation emulation);

inline constexpr std::uint16_t kDefaultSecurity = 10;
inline constexpr std::uint16_t kDefaultMinutesLeft = 60;
inline constexpr std::uint16_t kDefaultSpeed = 38400;
inline constexpr std::uint16_t kDefaultScreenLength = 24;

struct BoardCaller {
  std::string name, alias, location, boardName;
  std::uint16_t security = kDefaultSecurity;
  std::uint16_t minutesLeft = kDefaultMinutesLeft;
  bool local = false;
  std::uint16_t speed = 0;   // 0 on a local call
  std::uint8_t comPort = 1;  // 1 for COM1; the file's port when it names one from 1 to 8
  std::uint8_t node = 0;     // DOOR32.SYS line 11, DOOR.SYS line 4; 0 when the file names none
  Emulation emulation = Emulation::Ansi;
  std::uint16_t screenLength = kDefaultScreenLength;
  int door32Handle = -1;  // DOOR32.SYS: line 2
  // Each value and the line it came from ("line 6"), or "default", in the order above.
  std::vector<std::pair<std::string, std::string>> sources;
  std::string problem;  // empty when the file could be read as its format
};

// The caller from the lines of a drop file of the format.
BoardCaller ParseDropFile(DropFormat format, const std::vector<std::string>& lines);

// The format a file name stands for, else from its lines; nothing when neither tells it.
std::optional<DropFormat> FormatByName(std::string_view fileName);
std::optional<DropFormat> FormatByLines(const std::vector<std::string>& lines);

// The node the start names: the argument /N:n, else DOOR_NODE, else Synchronet's SBBSNNUM;
// 0 when none does.
std::uint8_t NodeOfStart();
// Whether `argument` is the node argument a board passes, /N:n (or /n:n), with any value.
bool IsNodeArgument(std::string_view argument);

// A drop file of the board in the directory, in the order DOOR32.SYS, DOOR.SYS, DORINFOn.DEF,
// CHAIN.TXT, each name in any letter case. DORINFOn.DEF is the one for `node` (its digit, its
// hexadecimal letter, ENiGMA's 0 and a..z), else the only one there, else DORINFO1.DEF.
struct FoundDropFile {
  std::string path;  // DOS form
  DropFormat format;
  std::uint8_t fileNode = 0;  // the node a DORINFOn.DEF is named for
};
std::optional<FoundDropFile> FindDropFile(std::string_view dosDir, std::uint8_t node);

}  // namespace tolven::doorrun
