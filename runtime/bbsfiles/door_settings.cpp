/*
 * Gives the configuration its values from a text file of name = value lines, from the environment
 * or from built-in defaults, in that order of preference. A table of rows drives it: each row
 * knows how to check and store its value and how to show it again. ApplySettings first reads and
 * checks the names in the whole file, then applies the rows one after another, and leaves the
 * values with their sources, or the first problem, in DoorSettings. The board's rows and the
 * program's own rows go through the same steps, together or with the program's alone.
 */
#include "runtime/bbsfiles/door_settings.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/drop_text.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "util/text.h"
#include "util/whole_number.h"

namespace tolven::bbsfiles {

util::ModuleState<DoorSettingsState> DoorSettings;
util::ModuleState<ProgramSettingsState> ProgramSettings;

namespace {

namespace dos = platform::dos;
using state::Door;

// A directory in DOS form with its backslash; a Linux path is translated.
std::string Directory(std::string_view value) { return util::DirWithSlash(dos::DosFormOf(value)).str(); }

std::optional<int> Number(std::string_view text, int max) { return util::WholeNumber(text, 0, max); }

// The length test comes first and keeps the later positions inside the text. "08:00" passes;
// "8:00" fails on its length and "24:00" on the hour.
bool IsClock(std::string_view text) {
  return text.size() == 5 && text[2] == ':' && Number(text.substr(0, 2), 23) && Number(text.substr(3, 2), 59);
}

// One known name: where its value goes (`apply` answers why a value cannot be taken, empty when
// it was), how the value stands now (`show`), its built-in default and the environment variable
// that may give it.
struct SettingRow {
  std::string_view name;
  std::string_view help;
  // Empty when no environment variable can give the value.
  std::string_view variable;
  // A function and not a fixed text, because some defaults depend on rows applied earlier.
  std::function<std::string()> builtIn;
  std::function<std::string(std::string_view)> apply;
  std::function<std::string()> show;
};

// The returned function keeps its own copies of `field` and `directory`, so it can outlive this
// call in the table.
std::function<std::string(std::string_view)> TextInto(util::TextField field, bool directory) {
  return [field, directory](std::string_view value) -> std::string {
    const std::string text = directory && !value.empty() ? Directory(value) : dos::DosFormOf(value);
    // The length is measured after the translation to DOS form, since that is the text to be
    // stored, and a text that is too long is refused before the record is touched.
    if (text.size() > field.capacity) return "is longer than " + std::to_string(field.capacity) + " characters";
    state::Config.bbsConfig.set(field, std::string_view(text));
    return {};
  };
}
std::function<std::string()> ShowText(util::TextField field) {
  return [field] { return state::Config.bbsConfig.get(field).str(); };
}

std::function<std::string(std::string_view)> ColourInto(util::U8Field field, int max) {
  return [field, max](std::string_view value) -> std::string {
    // The range check comes before the cast to one byte, so a value such as 256 is refused and
    // does not wrap to 0.
    const std::optional<int> colour = Number(value, max);
    if (!colour) return "is not a colour from 0 to " + std::to_string(max);
    state::Config.bbsConfig.set(field, static_cast<std::uint8_t>(*colour));
    return {};
  };
}
std::function<std::string()> ShowNumber(util::U8Field field) {
  return [field] { return std::to_string(state::Config.bbsConfig.get(field)); };
}

// For "C:\BBS\DOOR.CFG" this gives "C:\BBS\". It is empty when no settings file was read, so
// ApplySettings has to set `file` before it applies the rows.
std::string SettingsFileDir() {
  const std::string& file = DoorSettings.file;
  const std::size_t slash = file.rfind('\\');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The order of the rows matters: system_dir stands first because the defaults of text_dir,
// msgbase_dir and semaphore_dir are read from BbsSystemDir, which its `apply` sets. The table is
// built once, on the first call.
const std::vector<SettingRow>& Rows() {
  static const std::vector<SettingRow> rows = {
      {"system_dir", "the board's system directory: LASTCALL.BBS, USERS.BBS, LANGUAGE.RA, USERON.BBS", "RA",
       [] {
         const std::string dir = SettingsFileDir();
         return dir.empty() ? Door.ProgramDir.str() : dir;
       },
       [](std::string_view value) -> std::string {
         const std::string dir = Directory(value);
         if (dir.size() > state::BbsConfig::systemPath.capacity) return "is longer than 60 characters";
         // The directory is kept in two places, the record and BbsSystemDir, and both have to
         // change together: `show` reads the record, the directory defaults below read the other.
         state::Config.bbsConfig.set(state::BbsConfig::systemPath, std::string_view(dir));
         state::Config.BbsSystemDir = std::string_view(dir);
         return {};
       },
       ShowText(state::BbsConfig::systemPath)},
      {"text_dir", "the display text files, searched last", "", [] { return state::Config.BbsSystemDir.str(); },
       TextInto(state::BbsConfig::textPath, true), ShowText(state::BbsConfig::textPath)},
      {"msgbase_dir", "the message base that inline codes read", "", [] { return state::Config.BbsSystemDir.str(); },
       TextInto(state::BbsConfig::msgBasePath, true), ShowText(state::BbsConfig::msgBasePath)},
      {"semaphore_dir", "where UserDoes.n goes on a multi-line board", "",
       [] { return state::Config.BbsSystemDir.str(); }, TextInto(state::BbsConfig::semaphorePath, true),
       ShowText(state::BbsConfig::semaphorePath)},
      {"log_file", "the log; *N stands for the node number", "",
       [] { return util::Concat(Door.ProgramDir, "BOLK.LOG").str(); }, TextInto(state::BbsConfig::logFileName, false),
       ShowText(state::BbsConfig::logFileName)},
      {"log_style", "dated: a date and a node tag on each line; plain: neither", "",
       [] { return std::string("dated"); },
       [](std::string_view value) -> std::string {
         const std::string style = util::AsciiLower(value);
         if (style != "dated" && style != "plain") return "is not dated or plain";
         // The log writer takes 0 for dated lines and anything else for plain ones.
         state::Config.bbsConfig.set(state::BbsConfig::logStyle,
                                     std::uint8_t{style == "plain" ? std::uint8_t{1} : std::uint8_t{0}});
         return {};
       },
       [] { return std::string(state::Config.bbsConfig.get(state::BbsConfig::logStyle) == 0 ? "dated" : "plain"); }},
      {"multi_line", "yes: several nodes, UserDoes.n files are kept", "", [] { return std::string("no"); },
       [](std::string_view value) -> std::string {
         const std::string flag = util::AsciiLower(value);
         const bool yes = flag == "yes" || flag == "on" || flag == "true" || flag == "1";
         if (!yes && flag != "no" && flag != "off" && flag != "false" && flag != "0") return "is not yes or no";
         state::Config.bbsConfig.set(state::BbsConfig::multiLine, yes);
         return {};
       },
       [] { return std::string(state::Config.bbsConfig.get(state::BbsConfig::multiLine) ? "yes" : "no"); }},
      {"board_name", "the board's name in the list's header", "", [] { return std::string(); },
       TextInto(state::BbsConfig::systemName, false), ShowText(state::BbsConfig::systemName)},
      {"status_fore", "status line foreground colour, 0 to 15", "", [] { return std::string("0"); },
       ColourInto(state::BbsConfig::statusFore, 15), ShowNumber(state::BbsConfig::statusFore)},
      {"status_back", "status line background colour, 0 to 7", "", [] { return std::string("7"); },
       ColourInto(state::BbsConfig::statusBack, 7), ShowNumber(state::BbsConfig::statusBack)},
      {"window_fore", "wants-chat marker foreground colour, 0 to 15", "", [] { return std::string("7"); },
       ColourInto(state::BbsConfig::windowFore, 15), ShowNumber(state::BbsConfig::windowFore)},
      {"window_back", "wants-chat marker background colour, 0 to 7", "", [] { return std::string("0"); },
       ColourInto(state::BbsConfig::windowBack, 7), ShowNumber(state::BbsConfig::windowBack)},
      {"page_hours", "HH:MM-HH:MM, every day: when callers may page the sysop", "",
       [] { return std::string("08:00-22:00"); },
       [](std::string_view value) -> std::string {
         // Without a dash the start is the whole value and the end is empty, which IsClock
         // refuses. Blanks around the dash are allowed: "08:00 - 22:00" is the same as
         // "08:00-22:00".
         const std::size_t dash = value.find('-');
         const std::string_view start = util::TrimBlanks(value.substr(0, dash));
         const std::string_view end =
             dash == std::string_view::npos ? std::string_view{} : util::TrimBlanks(value.substr(dash + 1));
         if (!IsClock(start) || !IsClock(end)) return "is not HH:MM-HH:MM";
         for (int day = 0; day < 7; ++day) {
           state::Config.bbsConfig.set(state::PageStart(day), start);
           state::Config.bbsConfig.set(state::PageEnd(day), end);
         }
         return {};
       },
       [] {
         // The row's `apply` gives all seven days the same hours, so day 0 can stand for the week.
         return util::Concat(state::Config.bbsConfig.get(state::PageStart(0)), "-",
                             state::Config.bbsConfig.get(state::PageEnd(0)))
             .str();
       }},
  };
  return rows;
}

struct FileLine {
  std::string value;
  // Counted from 1, for messages and for the source shown with a value.
  std::size_t number = 0;
};

// The program's settings as rows of the table.
std::vector<SettingRow> ProgramRows() {
  std::vector<SettingRow> rows;
  // The rows refer to the settings in ProgramSettings.rows and do not own them, so that list must
  // not change while rows made from it are in use.
  for (const ProgramSetting& setting : ProgramSettings.rows) {
    rows.push_back(
        {setting.name, setting.help, "", [&setting] { return setting.builtIn; }, setting.apply, setting.show});
  }
  return rows;
}

// Reads the settings file and applies `rows` from it (else from the environment, else their
// built-in values); every name of `known` may stand in the file.
bool ApplySettings(const std::vector<SettingRow>& rows, const std::vector<SettingRow>& known) {
  // Starting from an empty result keeps values or a problem from an earlier call out of this one.
  DoorSettings = DoorSettingsState{};
  DoorSettingsState& state = DoorSettings;
  const std::string path = DoorSettingsPath();
  const bool named = !dos::GetEnv("DOOR_SETTINGS").empty();
  std::vector<std::pair<std::string, FileLine>> given;
  std::string fileName = "DOOR.CFG";
  // A missing DOOR.CFG is no error: the rows then fall back to the environment and the defaults. A
  // file named by DOOR_SETTINGS goes to ReadDropText even when it cannot be found, so that its
  // problem can be reported.
  if (named || dos::FindFirst(path)) {
    const dos::DropText text = dos::ReadDropText(path);
    state.file = text.dosPath;
    // "C:\BBS\MY.CFG" becomes "MY.CFG"; without a backslash, npos + 1 is 0 and the whole name
    // stays.
    fileName = text.dosPath.substr(text.dosPath.rfind('\\') + 1);
    if (!text.problem.empty()) {
      state.fileProblem = "settings file " + text.Where() + ": " + text.problem;
      return false;
    }
    // All lines are read before a row is applied, so an unknown name anywhere in the file leaves
    // the configuration untouched.
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
      const std::string_view line = util::TrimBlanks(text.lines[i]);
      if (line.empty() || line.front() == '#' || line.front() == ';') continue;
      const std::size_t equals = line.find('=');
      // Names match in either case. Without "=" the whole line lands in `name`, and the test for
      // npos below turns it away.
      const std::string name = util::AsciiLower(util::TrimBlanks(line.substr(0, equals)));
      const auto isKnown =
          std::find_if(known.begin(), known.end(), [&name](const SettingRow& row) { return row.name == name; });
      if (equals == std::string_view::npos || isKnown == known.end()) {
        state.fileProblem = "settings file " + text.Where() + ": line " + std::to_string(i + 1) + ": \"" +
                            std::string(line) + "\" is no known name = value";
        return false;
      }
      // Only the first "=" divides the line, so "board_name = A=B" gives the value "A=B".
      given.emplace_back(name, FileLine{std::string(util::TrimBlanks(line.substr(equals + 1))), i + 1});
    }
  }
  for (const SettingRow& row : rows) {
    std::string value, source;
    // The search runs from the end, so the last of several lines with the same name counts.
    const auto inFile =
        std::find_if(given.rbegin(), given.rend(), [&row](const auto& entry) { return entry.first == row.name; });
    if (inFile != given.rend()) {
      // An empty value in the file still counts as given: "text_dir =" stores an empty path and
      // not the default. An environment variable that is empty counts as not set.
      value = inFile->second.value;
      source = fileName + " line " + std::to_string(inFile->second.number);
    } else if (!row.variable.empty() && !dos::GetEnv(row.variable).empty()) {
      value = dos::GetEnv(row.variable);
      source = "environment " + std::string(row.variable);
    } else {
      value = row.builtIn();
      source = "built-in default";
    }
    // Values from the environment and the defaults pass the same checks as those from the file.
    // The first refusal ends the run, and rows applied before it keep their new values.
    if (const std::string why = row.apply(value); !why.empty()) {
      state.fileProblem =
          (inFile != given.rend() ? "settings file " + state.file + ": " + source.substr(fileName.size() + 1)
                                  : source) +
          ": " + std::string(row.name) + " \"" + value + "\" " + why;
      return false;
    }
    // The value is read back through `show`, so the list holds what was stored, for instance a
    // path in DOS form, and not the text as typed.
    state.values.push_back({std::string(row.name), row.show(), source, std::string(row.help)});
  }
  return true;
}

}  // namespace

std::string DoorSettingsPath() {
  const std::string named = dos::GetEnv("DOOR_SETTINGS");
  if (!named.empty()) return dos::DosFormOf(named);
  return util::Concat(Door.ProgramDir, "DOOR.CFG").str();
}

// The board's rows come before the program's, so a program setting is applied when the directories
// are already in place.
bool ApplyDoorSettings() {
  std::vector<SettingRow> rows = Rows();
  for (SettingRow& row : ProgramRows()) rows.push_back(std::move(row));
  return ApplySettings(rows, rows);
}

// Applies the program's rows alone, but accepts the board's names too, so one file can serve both
// kinds of run. Lines for board settings are then checked by name only and their values ignored.
// With no program rows the file is not read and DoorSettings stays as it is.
bool ApplyProgramSettings() {
  if (ProgramSettings.rows.empty()) return true;
  std::vector<SettingRow> known = Rows();
  const std::vector<SettingRow> program = ProgramRows();
  known.insert(known.end(), program.begin(), program.end());
  return ApplySettings(program, known);
}

// Only shows what the record holds and applies nothing, so the values are those of CONFIG.RA once
// it has been read. The program's own rows are not in this list.
std::vector<SettingValue> ConfigRaValues() {
  std::vector<SettingValue> values;
  for (const SettingRow& row : Rows())
    values.push_back({std::string(row.name), row.show(), "CONFIG.RA", std::string(row.help)});
  return values;
}

}  // namespace tolven::bbsfiles
