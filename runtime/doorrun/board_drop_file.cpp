/*
 * Finds a board's drop file and turns its lines into a BoardCaller. FindDropFile or FormatByName
 * settles which format applies, with FormatByLines for a file whose name says nothing.
 * ParseDropFile then checks the line count and hands a Fields reader to that format's Read
 * function. The Read functions share the Take helpers, which store a value or keep the default and
 * note where it came from. Bad text does not stop the reading: the first failure is kept in the
 * caller's problem, so the result may be used only while problem is empty.
 */
#include "runtime/doorrun/board_drop_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/dos/dos.h"
#include "util/text.h"
#include "util/whole_number.h"

namespace tolven::doorrun {
namespace {

namespace dos = platform::dos;

// Reads the fields of one file by line number (1-based) and keeps where each value came from.
class Fields {
 public:
  // Both references are kept, so the lines and the caller have to outlive this object;
  // ParseDropFile makes one for a single parse.
  Fields(const std::vector<std::string>& lines, BoardCaller& caller) : lines_(lines), caller_(caller) {}

  // Line n (1-based); line 0 stands for a field the format does not have.
  std::string_view Line(std::size_t n) const {
    // A number past the end gives an empty text, the same as a blank line, so a format may ask for
    // lines that a short file does not have.
    return n >= 1 && n <= lines_.size() ? util::TrimBlanks(lines_[n - 1]) : std::string_view{};
  }
  bool Has(std::size_t n) const { return !Line(n).empty(); }

  // A number as boards write them: blanks around it, a sign, a decimal part ("2225.78"). The
  // line's value, nothing for an empty or missing line; a line that holds no number is the
  // file's problem.
  std::optional<long long> Number(std::size_t n, std::string_view what) {
    const std::string_view text = Line(n);
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    // The sign is set aside and digits is cut down to the whole part, while text stays complete
    // for the message: "-12.50" becomes "12" with negative set.
    const bool negative = digits.front() == '-';
    if (negative || digits.front() == '+') digits.remove_prefix(1);
    if (const std::size_t point = digits.find('.'); point != std::string_view::npos) {
      const std::string_view fraction = digits.substr(point + 1);
      // The fraction is checked and then dropped without rounding, so 2225.78 counts as 2225. A
      // fraction such as "7x" empties digits, which the test below reports as no number.
      if (!std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; })) digits = {};
      digits = digits.substr(0, point);
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars accepts a minus itself, so a second sign as in "--5" is refused here. The end
    // must be reached too, or "24x" would pass as 24. Overflow is let through for the next step.
    if (digits.empty() || digits.front() == '-' || end != digits.data() + digits.size() ||
        (error != std::errc{} && error != std::errc::result_out_of_range)) {
      Fail(n, what, "is \"" + std::string(text) + "\", not a number");
      return std::nullopt;
    }
    // from_chars leaves value untouched on overflow, which would read as 0. 2^40 is still far
    // above 65535 after seconds are divided by 60, so Clamp16 ends at its upper limit.
    if (error == std::errc::result_out_of_range) value = 1LL << 40;
    return negative ? -value : value;
  }

  void Fail(std::size_t n, std::string_view what, const std::string& why) {
    if (caller_.problem.empty()) caller_.problem = "line " + std::to_string(n) + " (" + std::string(what) + ") " + why;
  }
  void Source(std::string_view what, std::string value, std::size_t line) {
    caller_.sources.emplace_back(std::string(what) + " " + value,
                                 line == 0 ? "default" : "line " + std::to_string(line));
  }

 private:
  const std::vector<std::string>& lines_;
  BoardCaller& caller_;
};

// Holds at the limit instead of wrapping: 115200 becomes 65535, where the cast alone would give
// 49664. Callers for which 0 is no valid value pass 1 as low.
std::uint16_t Clamp16(long long value, long long low = 0) {
  return static_cast<std::uint16_t>(std::clamp<long long>(value, low, 65535));
}

// The port number after "COM" ("COM2:", "COM0", WWIV's "COM2"); nothing when the line is no port.
std::optional<int> ComNumber(std::string_view line) {
  // Only the number right after COM counts and the rest of the line is ignored. "COM" alone gives
  // nothing, while "COM0" gives 0, so callers must test for a value and not for a number above 0.
  const std::string upper = util::AsciiUpper(line);
  if (!upper.starts_with("COM")) return std::nullopt;
  int port = 0;
  const auto [end, error] = std::from_chars(upper.data() + 3, upper.data() + upper.size(), port);
  if (error != std::errc{} || end == upper.data() + 3) return std::nullopt;
  return port;
}

// Port 0 means a local call. Any other port is a remote one, but outside 1 to 8 it leaves comPort
// as it was, at the default 1.
void SetComPort(BoardCaller& caller, int port) {
  caller.local = port == 0;
  if (port >= 1 && port <= 8) caller.comPort = static_cast<std::uint8_t>(port);
}

void TakeSecurity(Fields& fields, BoardCaller& caller, std::size_t line) {
  // A missing line keeps the default; a negative level becomes 0.
  if (const auto value = fields.Number(line, "security level")) caller.security = Clamp16(*value);
  fields.Source("security", std::to_string(caller.security), fields.Has(line) ? line : 0);
}

// The minutes come in already converted, since some formats count in seconds. With the lower limit
// of 1, a time of 0 or less in the file still gives one minute.
void TakeMinutes(Fields& fields, BoardCaller& caller, std::optional<long long> minutes, std::size_t line) {
  if (minutes) caller.minutesLeft = Clamp16(*minutes, 1);
  fields.Source("minutes left", std::to_string(caller.minutesLeft), minutes ? line : 0);
}

// caller.local has to be settled before this runs, because a local call gets speed 0 whatever the
// line says. A remote call with a missing, zero or negative rate takes the default.
void TakeSpeed(Fields& fields, BoardCaller& caller, std::optional<long long> speed, std::size_t line) {
  if (caller.local) {
    caller.speed = 0;
    fields.Source("speed", "0 (a local call)", line);
    return;
  }
  const bool named = speed && *speed > 0;
  caller.speed = named ? Clamp16(*speed, 1) : kDefaultSpeed;
  fields.Source("speed", std::to_string(caller.speed), named ? line : 0);
}

// The comm port of `line`, when the line is there; one that names no port is reported as not
// one of `ports`.
void TakeComPort(Fields& fields, BoardCaller& caller, std::size_t line, std::string_view ports) {
  // A missing line is not a problem: the call stays remote on port 1.
  if (!fields.Has(line)) return;
  const std::optional<int> port = ComNumber(fields.Line(line));
  if (!port) {
    fields.Fail(line, "comm port", "is \"" + std::string(fields.Line(line)) + "\", not " + std::string(ports));
    return;
  }
  SetComPort(caller, *port);
}

// A number outside 1 to 255 is passed over without a problem and leaves node at 0, which lets the
// start look for it elsewhere. Text that is no number still makes the file a bad one, through
// Number.
void TakeNode(Fields& fields, BoardCaller& caller, std::size_t line) {
  if (const auto node = fields.Number(line, "node number"); node && *node >= 1 && *node <= 255) {
    caller.node = static_cast<std::uint8_t>(*node);
    fields.Source("node", std::to_string(caller.node), line);
  }
}

void TakeScreenLength(Fields& fields, BoardCaller& caller, std::size_t line) {
  const auto rows = fields.Number(line, "screen length");
  // Fewer than 5 rows, 0 included, count as not given and keep the default.
  const bool named = rows && *rows >= 5;
  if (named) caller.screenLength = Clamp16(*rows);
  fields.Source("screen length", std::to_string(caller.screenLength), named ? line : 0);
}

void TakeEmulation(Fields& fields, BoardCaller& caller, Emulation emulation, std::size_t line) {
  caller.emulation = emulation;
  fields.Source("emulation", std::string(EmulationName(emulation)), line);
}

// The name is passed as text because ReadDorInfo joins it from two lines, while the alias is given
// by line. An empty name is filled from the alias and the other way round, so only a file with
// neither fails here.
void TakeNames(Fields& fields, BoardCaller& caller, std::string name, std::size_t nameLine, std::size_t aliasLine) {
  caller.alias = std::string(fields.Line(aliasLine));
  const bool fromAlias = name.empty();
  caller.name = fromAlias ? caller.alias : std::move(name);
  if (caller.name.empty()) {
    fields.Fail(nameLine, "caller's name", "is empty");
    return;
  }
  fields.Source("name", caller.name, fromAlias ? aliasLine : nameLine);
  // Noted before the alias is filled from the name; afterwards it would never be empty, and the
  // source would cite a line that held nothing.
  const bool aliasGiven = !caller.alias.empty();
  if (!aliasGiven) caller.alias = caller.name;
  fields.Source("alias", caller.alias, aliasGiven ? aliasLine : 0);
}

void ReadDoor32(Fields& fields, BoardCaller& caller) {
  // The comm type is read first because TakeSpeed depends on caller.local.
  if (const auto type = fields.Number(1, "comm type")) {
    if (*type < 0 || *type > 2) fields.Fail(1, "comm type", "is " + std::to_string(*type) + ", not 0, 1 or 2");
    caller.local = *type == 0;
  }
  if (const auto handle = fields.Number(2, "comm handle"))
    caller.door32Handle = static_cast<int>(std::clamp<long long>(*handle, -1, 65535));
  TakeSpeed(fields, caller, fields.Number(3, "baud rate"), 3);
  caller.boardName = std::string(fields.Line(4));
  TakeNames(fields, caller, std::string(fields.Line(6)), 6, 7);
  TakeSecurity(fields, caller, 8);
  TakeMinutes(fields, caller, fields.Number(9, "time left"), 9);
  const auto emulation = fields.Number(10, "emulation");
  // 0 is ASCII and 2 is AVATAR. Every other number gives ANSI, as does a missing line, which is
  // then noted as the default.
  TakeEmulation(fields, caller,
                !emulation        ? Emulation::Ansi
                : *emulation == 0 ? Emulation::Ascii
                : *emulation == 2 ? Emulation::Avatar
                                  : Emulation::Ansi,
                emulation ? 10 : 0);
  TakeNode(fields, caller, 11);
}

void ReadDoorSys(Fields& fields, BoardCaller& caller) {
  // The port goes before the speed, since COM0: makes the call local.
  TakeComPort(fields, caller, 1, "COM0: to COM8:");
  TakeSpeed(fields, caller, fields.Number(2, "baud rate"), 2);
  TakeNode(fields, caller, 4);
  TakeNames(fields, caller, std::string(fields.Line(10)), 10, 36);
  caller.location = std::string(fields.Line(11));
  TakeSecurity(fields, caller, 15);
  // Both times are read before one is chosen, so an unreadable minutes line is a problem even when
  // the seconds are used. Seconds above 0 win and are rounded down: 3599 gives 59 minutes, and 30
  // gives 0, which TakeMinutes raises to 1.
  const auto seconds = fields.Number(18, "seconds left");
  const auto minutes = fields.Number(19, "minutes left");
  if (seconds && *seconds > 0) {
    TakeMinutes(fields, caller, *seconds / 60, 18);
  } else {
    TakeMinutes(fields, caller, minutes, 19);
  }
  const std::string graphics = util::AsciiUpper(fields.Line(20));
  // Only NG and 7E select ASCII; any other mark, or none, counts as ANSI.
  TakeEmulation(fields, caller, graphics == "NG" || graphics == "7E" ? Emulation::Ascii : Emulation::Ansi,
                graphics.empty() ? 0 : 20);
  TakeScreenLength(fields, caller, 21);
}

void ReadDorInfo(Fields& fields, BoardCaller& caller) {
  caller.boardName = std::string(fields.Line(1));
  TakeComPort(fields, caller, 4, "COM0 to COM8");
  // "38400 BAUD,N,8,1", "BAUD-R" or just the rate: the number in front.
  const std::string_view baudLine = fields.Line(5);
  // For "38400 BAUD,N,8,1" this is 5, the place of the first character that is no digit. For a
  // bare "38400" it is npos, which the min below turns into the length. A line that starts with
  // anything else gives 0 and is a bad rate.
  const std::size_t digits = baudLine.find_first_not_of("0123456789");
  std::optional<long long> speed;
  if (!baudLine.empty()) {
    long long value = 0;
    if (digits == 0 ||
        std::from_chars(baudLine.data(), baudLine.data() + std::min(digits, baudLine.size()), value).ec !=
            std::errc{}) {
      fields.Fail(5, "baud rate", "is \"" + std::string(baudLine) + "\", not a rate");
    } else {
      speed = value;
    }
  }
  TakeSpeed(fields, caller, speed, 5);
  // ENiGMA writes the first word of the name on both lines.
  const std::string first(fields.Line(7)), last(fields.Line(8));
  // Equal lines give the name once. Otherwise an empty line leaves a blank at one end, as in "ANNA
  // " without a last name, which the trim takes off.
  std::string name = first == last ? first : first + " " + last;
  name = std::string(util::TrimBlanks(name));
  TakeNames(fields, caller, name, 7, 0);
  caller.location = std::string(fields.Line(9));
  const auto graphics = fields.Number(10, "graphics");
  TakeEmulation(fields, caller, graphics && *graphics == 0 ? Emulation::Ascii : Emulation::Ansi, graphics ? 10 : 0);
  TakeSecurity(fields, caller, 11);
  TakeMinutes(fields, caller, fields.Number(12, "minutes left"), 12);
}

void ReadChainTxt(Fields& fields, BoardCaller& caller) {
  TakeNames(fields, caller, std::string(fields.Line(3)), 3, 2);
  // Settled before TakeSpeed, which depends on it. An empty line leaves the call remote.
  if (fields.Has(15)) {
    const auto remote = fields.Number(15, "remote");
    caller.local = remote && *remote == 0;
  }
  TakeScreenLength(fields, caller, 10);
  TakeSecurity(fields, caller, 11);
  const auto ansi = fields.Number(14, "ANSI");
  TakeEmulation(fields, caller, ansi && *ansi == 0 ? Emulation::Ascii : Emulation::Ansi, ansi ? 14 : 0);
  const auto seconds = fields.Number(16, "seconds left");
  // Number has already cut a decimal part, so 2225.78 seconds are 2225 and give 37 minutes. An
  // empty line is passed on as nothing, which keeps the default of 60; a 0 would become one
  // minute.
  TakeMinutes(fields, caller, seconds ? std::optional<long long>(*seconds / 60) : std::nullopt, 16);
  // The com port rate, else the caller's rate ("KB" when local).
  std::optional<long long> speed;
  std::size_t speedLine = 31;
  if (fields.Has(31)) {
    speed = fields.Number(31, "com port rate");
  } else if (fields.Has(20) && util::AsciiUpper(fields.Line(20)) != "KB") {
    speed = fields.Number(20, "user baud");
    speedLine = 20;
  }
  TakeSpeed(fields, caller, speed, speedLine);
  caller.boardName = std::string(fields.Line(22));
}

// The lines a format needs at least: up to the caller's time left.
std::size_t LinesNeeded(DropFormat format) {
  switch (format) {
    case DropFormat::Door32: return 9;
    case DropFormat::DoorSys: return 19;
    case DropFormat::DorInfo: return 12;
    case DropFormat::ChainTxt: return 16;
  }
  return 0;
}

bool IsSmallNumber(std::string_view text, int max) { return util::WholeNumber(text, 0, max).has_value(); }

// DORINFO1.DEF .. DORINFO9.DEF by digit; from node 10 on Synchronet's hexadecimal letter and
// ENiGMA's 0 (node 10) and a..z (11 on).
std::vector<char> DorInfoLetters(std::uint8_t node) {
  if (node >= 1 && node <= 9) return {static_cast<char>('0' + node)};
  // Node 10 gives A and then 0, node 11 gives B and then a, node 16 only f. Node 0 and nodes above
  // 36 give none. FindDropFile tries the names in this order.
  std::vector<char> letters;
  if (node >= 10 && node <= 15) letters.push_back(static_cast<char>('A' + node - 10));
  if (node == 10) letters.push_back('0');
  if (node >= 11 && node <= 36) letters.push_back(static_cast<char>('a' + node - 11));
  return letters;
}

bool FileThere(const std::string& path) {
  const dos::PathCheck check = dos::CheckPath(path, dos::PathUse::Read);
  return check.exists;
}

}  // namespace

std::string_view FormatName(DropFormat format) {
  switch (format) {
    case DropFormat::Door32: return "DOOR32.SYS";
    case DropFormat::DoorSys: return "DOOR.SYS";
    case DropFormat::DorInfo: return "DORINFOn.DEF";
    case DropFormat::ChainTxt: return "CHAIN.TXT";
  }
  return {};
}

std::string_view EmulationName(Emulation emulation) {
  switch (emulation) {
    case Emulation::Ascii: return "ASCII";
    case Emulation::Ansi: return "ANSI";
    case Emulation::Avatar: return "AVATAR";
  }
  return {};
}

BoardCaller ParseDropFile(DropFormat format, const std::vector<std::string>& lines) {
  BoardCaller caller;
  // Checked before any field is read, so a cut-off file is reported by its length and does not
  // pass as a caller made up of defaults.
  if (lines.size() < LinesNeeded(format)) {
    caller.problem = "too short for " + std::string(FormatName(format)) + ": " + std::to_string(lines.size()) +
                     " lines, at least " + std::to_string(LinesNeeded(format)) + " needed";
    return caller;
  }
  Fields fields(lines, caller);
  switch (format) {
    case DropFormat::Door32: ReadDoor32(fields, caller); break;
    case DropFormat::DoorSys: ReadDoorSys(fields, caller); break;
    case DropFormat::DorInfo: ReadDorInfo(fields, caller); break;
    case DropFormat::ChainTxt: ReadChainTxt(fields, caller); break;
  }
  return caller;
}

std::optional<DropFormat> FormatByName(std::string_view fileName) {
  // The colon separates too, for a DOS name such as "C:DOOR.SYS".
  const std::size_t slash = fileName.find_last_of("/\\:");
  const std::string name = util::AsciiUpper(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
  if (name == "DOOR32.SYS") return DropFormat::Door32;
  if (name == "DOOR.SYS") return DropFormat::DoorSys;
  if (name == "CHAIN.TXT") return DropFormat::ChainTxt;
  // DORINFO, one character and .DEF make 12; which character it is does not matter here.
  if (name.size() == 12 && name.starts_with("DORINFO") && name.ends_with(".DEF")) return DropFormat::DorInfo;
  return std::nullopt;
}

std::optional<DropFormat> FormatByLines(const std::vector<std::string>& lines) {
  const auto line = [&lines](std::size_t n) {
    return n <= lines.size() ? util::TrimBlanks(lines[n - 1]) : std::string_view{};
  };
  // The tests ask whether a port was found, not which, so COM0: matches as well. Further down the
  // line counts decide: DOOR32.SYS with 9 to 12 lines and CHAIN.TXT with 16 or more can both begin
  // with a 1.
  if (ComNumber(line(1)) && lines.size() >= 19) return DropFormat::DoorSys;
  if (ComNumber(line(4)) && lines.size() >= 12 && lines.size() <= 13) return DropFormat::DorInfo;
  if (IsSmallNumber(line(1), 2) && lines.size() >= 9 && lines.size() <= 12) return DropFormat::Door32;
  if (IsSmallNumber(line(1), 65535) && lines.size() >= 16 && IsSmallNumber(line(14), 1)) return DropFormat::ChainTxt;
  return std::nullopt;
}

bool IsNodeArgument(std::string_view argument) {
  // The length test asks for at least one character after the colon; NodeOfStart decides whether
  // it is a usable node.
  return argument.size() > 3 && (argument.starts_with("/N:") || argument.starts_with("/n:"));
}

std::uint8_t NodeOfStart() {
  std::vector<std::string> given;
  for (const std::string& argument : dos::ProgramArguments()) {
    if (IsNodeArgument(argument)) given.push_back(argument.substr(3));
  }
  for (const char* variable : {"DOOR_NODE", "SBBSNNUM"}) given.push_back(dos::GetEnv(variable));
  // The texts stand in order of precedence, and one that is no node from 1 to 255 gives way to the
  // next: /N:300 with DOOR_NODE at 4 gives 4.
  for (const std::string& text : given) {
    if (const std::optional<int> node = util::WholeNumber(util::TrimBlanks(text), 1, 255))
      return static_cast<std::uint8_t>(*node);
  }
  return 0;
}

std::optional<FoundDropFile> FindDropFile(std::string_view dosDir, std::uint8_t node) {
  // File names are joined straight onto the directory, so it has to end in its separator. An empty
  // one stands for the current directory.
  const std::string dir(dosDir);
  for (const auto& [name, format] :
       {std::pair{"DOOR32.SYS", DropFormat::Door32}, std::pair{"DOOR.SYS", DropFormat::DoorSys}}) {
    if (FileThere(dir + name)) return FoundDropFile{dir + name, format};
  }
  const auto dorInfo = [&dir](char letter) { return dir + "DORINFO" + letter + ".DEF"; };
  // Node 0 has no letters, so an unknown node goes on to the search of the directory.
  for (const char letter : DorInfoLetters(node)) {
    if (FileThere(dorInfo(letter))) return FoundDropFile{dorInfo(letter), DropFormat::DorInfo, node};
  }
  std::vector<char> present;
  if (const std::optional<std::string> linuxDir = dos::ToLinuxPath(dir.empty() ? "." : dir)) {
    std::error_code error;
    // Given an error code, the iterator is at its end when the directory cannot be opened, so the
    // loop is skipped where an exception would otherwise leave the function.
    for (const auto& entry : std::filesystem::directory_iterator(*linuxDir, error)) {
      const std::string name = entry.path().filename().string();
      if (name.size() == 12 && FormatByName(name) == DropFormat::DorInfo) present.push_back(name[7]);
      // All that matters is whether there is exactly one, so the search can stop early.
      if (present.size() > 2) break;
    }
  }
  if (present.size() == 1) {
    const char letter = present.front();
    std::uint8_t fileNode = 0;
    // Only a digit from 1 to 9 is taken as a node; with any other character fileNode stays 0 and
    // the node has to come from elsewhere.
    if (letter >= '1' && letter <= '9') fileNode = static_cast<std::uint8_t>(letter - '0');
    return FoundDropFile{dorInfo(letter), DropFormat::DorInfo, fileNode};
  }
  // Reached when none is there for the node and the directory did not hold exactly one.
  if (FileThere(dorInfo('1'))) return FoundDropFile{dorInfo('1'), DropFormat::DorInfo, 1};
  if (FileThere(dir + "CHAIN.TXT")) return FoundDropFile{dir + "CHAIN.TXT", DropFormat::ChainTxt};
  return std::nullopt;
}

}  // namespace tolven::doorrun
