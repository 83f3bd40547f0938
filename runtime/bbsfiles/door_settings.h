// The door's own settings for a board without CONFIG.RA: the values the runtime would take
// from CONFIG.RA, read from a settings file of `name = value` lines (DOOR_SETTINGS names it,
// else DOOR.CFG beside the program), else from the environment where a row names a variable,
// else from built-in defaults that suit a single-line Linux board. A line starting with # or ;
// is a comment. Each known name is one row of the table in door_settings.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/module_state.h"

namespace tolven::bbsfiles {

struct SettingValue {
  std::string name;
  std::string value;   // as shown to the sysop
  std::string source;  // "DOOR.CFG line 3", "environment RA", "CONFIG.RA", "built-in default"
  std::string help;
};

struct DoorSettingsState {
  std::string file;         // the settings file's DOS path, empty when there is none
  std::string fileProblem;  // why the file could not be used, naming it and the line
  std::vector<SettingValue> values;
};
extern util::ModuleState<DoorSettingsState> DoorSettings;

// A setting of the program above the runtime (a door's own options), added to the table: read
// from the settings file on every board, beside CONFIG.RA too. `apply` takes a value (an empty
// answer) or says why it cannot; `show` gives the value as it stands.
struct ProgramSetting {
  std::string name;
  std::string help;
  std::string builtIn;
  std::function<std::string(std::string_view)> apply;
  std::function<std::string()> show;
};
struct ProgramSettingsState {
  std::vector<ProgramSetting> rows;
};
extern util::ModuleState<ProgramSettingsState> ProgramSettings;

// The settings file's DOS path: DOOR_SETTINGS (a DOS or Linux path), else DOOR.CFG in the
// program's directory.
std::string DoorSettingsPath();

// Fills the configuration record and the system directory from the settings (after
// SetConfigDefaults); the values and their sources land in DoorSettings. False, with
// DoorSettings.fileProblem set, when the settings file is there but cannot be used.
bool ApplyDoorSettings();

// On a board whose CONFIG.RA gives the runtime's settings: the program's own settings alone,
// from the same file (the runtime's names may stand in it and are passed over). True without
// reading anything when the program added none.
bool ApplyProgramSettings();

// The same values as CONFIG.RA gave them, for the set-up check of an RA board.
std::vector<SettingValue> ConfigRaValues();

}  // namespace tolven::bbsfiles
