// The list's options as rows of the door's settings file (`name = value`): how each value is
// read into ListOptionsState, how it shows, and its built-in value, which leaves it off.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/list_options.h"

namespace tolven::door {

struct ListSettingRow {
  std::string_view name;
  std::string_view help;
  std::string_view builtIn;
  // Takes the value into the options, or says why it cannot ("is not yes or no").
  std::function<std::string(std::string_view value, ListOptionsState& options)> apply;
  std::function<std::string(const ListOptionsState& options)> show;
};

const std::vector<ListSettingRow>& ListSettingRows();

// Adds the rows to the door's settings, read into ListOptions; before the settings are read.
void AddListSettings();

}  // namespace tolven::door
