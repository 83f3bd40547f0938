// The door's own settings for a board without CONFIG.RA: the values the runtime would take
// from CONFIG.RA, read from a settings file of `name = value` lines (DOOR_SETTINGS names it,
// else DOOR.CFG beside the program), else from the environment where a row names a variable,
// else from built-in defaults that suit a single-line Linux board. A line starting with # or ;
// is a comment. Each known name is one row of the table in door_settings.cpp.
#pragma once

#include <string>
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

// The settings file's DOS path: DOOR_SETTINGS (a DOS or Linux path), else DOOR.CFG in the
// program's directory.
std::string DoorSettingsPath();

// Fills the configuration record and the system directory from the settings (after
// SetConfigDefaults); the values and their sources land in DoorSettings. False, with
// DoorSettings.fileProblem set, when the settings file is there but cannot be used.
bool ApplyDoorSettings();

// The same values as CONFIG.RA gave them, for the set-up check of an RA board.
std::vector<SettingValue> ConfigRaValues();

}  // namespace tolven::bbsfiles
