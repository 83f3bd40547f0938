/*
 * Describes the list options as settings rows, each with a name, a help text, a built-in value, a
 * function that reads the option from text and one that writes it back as text. The reading
 * function returns an empty string when it has stored the value; otherwise it returns the end of
 * an error sentence, such as "is not yes or no", and leaves the option as it was. AddListSettings
 * ties the rows to ListOptions and adds them to the program settings.
 */
#include "door/list_settings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "door/records.h"
#include "runtime/bbsfiles/door_settings.h"
#include "util/text.h"
#include "util/whole_number.h"

namespace tolven::door {

namespace {

// The items of a list separated by commas, each trimmed; empty items are left out.
std::vector<std::string_view> Items(std::string_view value, bool blanksSeparate) {
  // The items are views into value, so a caller that keeps them must copy them.
  std::vector<std::string_view> items;
  std::size_t from = 0;
  // Runs one step past the last character, so that the end closes the last item as a comma would;
  // end is tested first, which keeps value[at] inside the text.
  for (std::size_t at = 0; at <= value.size(); ++at) {
    const bool end = at == value.size();
    // Levels may be parted by blanks too, and "255, 200" then gives 255, an empty item that is
    // dropped, and 200. Names are split at commas alone, so a name of two words stays whole.
    if (end || value[at] == ',' || (blanksSeparate && (value[at] == ' ' || value[at] == '\t'))) {
      if (const std::string_view item = util::TrimBlanks(value.substr(from, at - from)); !item.empty())
        items.push_back(item);
      from = at + 1;
    }
  }
  return items;
}

std::optional<std::int32_t> Number(std::string_view text, std::int32_t max) {
  return util::WholeNumber<std::int32_t>(text, 0, max);
}

std::optional<bool> YesOrNo(std::string_view value) {
  std::string flag(util::TrimBlanks(value));
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : flag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (flag == "yes" || flag == "on" || flag == "true" || flag == "1") return true;
  // An empty value means no, while an unknown word gives nothing, which Flag reports as an error.
  if (flag == "no" || flag == "off" || flag == "false" || flag == "0" || flag.empty()) return false;
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  // The separator goes in only once text holds something: 255 and 200 become "255, 200", which
  // Items splits into the same two again.
  for (const std::string& item : items) text += (text.empty() ? "" : std::string(separator)) + item;
  return text;
}

// Both functions hold the member pointer by value, so they still work after this call has
// returned.
ListSettingRow Flag(std::string_view name, std::string_view help, bool ListOptionsState::*flag) {
  return {name, help, "no",
          [flag](std::string_view value, ListOptionsState& options) -> std::string {
            const std::optional<bool> yes = YesOrNo(value);
            if (!yes) return "is not yes or no";
            options.*flag = *yes;
            return {};
          },
          [flag](const ListOptionsState& options) { return std::string(options.*flag ? "yes" : "no"); }};
}

}  // namespace

const std::vector<ListSettingRow>& ListSettingRows() {
  // Static and const because AddListSettings hands out functions that refer to these rows: the
  // rows must neither move nor end while the settings are in use.
  static const std::vector<ListSettingRow> rows = {
      {"list_hide_levels", "the list leaves out the calls of these security levels (the sysop's own), e.g. 255, 200",
       "",
       [](std::string_view value, ListOptionsState& options) -> std::string {
         // Gathered aside and stored only when every item is good, so "255, x" changes nothing. An
         // empty value gives an empty list, which turns the option off.
         std::vector<std::int32_t> levels;
         for (const std::string_view item : Items(value, true)) {
           const std::optional<std::int32_t> level = Number(item, 65535);
           if (!level) return "is not a list of security levels from 0 to 65535";
           levels.push_back(*level);
         }
         options.hiddenLevels = std::move(levels);
         return {};
       },
       [](const ListOptionsState& options) {
         std::vector<std::string> levels;
         for (const std::int32_t level : options.hiddenLevels) levels.push_back(std::to_string(level));
         return Joined(levels, ", ");
       }},
      {"list_hide_names", "the list leaves out the calls of these names, separated by commas (letter case counts)", "",
       [](std::string_view value, ListOptionsState& options) -> std::string {
         std::vector<std::string> names;
         for (const std::string_view item : Items(value, false)) {
           // A longer name could not match, since the record's name field holds no more than this.
           if (item.size() > CallRecord::callerName.capacity) {
             return "holds a name longer than " + std::to_string(CallRecord::callerName.capacity) + " characters";
           }
           names.emplace_back(item);
         }
         options.hiddenNames = std::move(names);
         return {};
       },
       [](const ListOptionsState& options) { return Joined(options.hiddenNames, ", "); }},
      Flag("list_collapse_repeats", "yes: one line, with their count, for a caller's calls in a row",
           &ListOptionsState::collapseRepeats),
      Flag("list_today_only", "yes: only the calls that ended since midnight", &ListOptionsState::todayOnly),
      {"list_last_calls", "only the newest N calls; 0 for all", "0",
       [](std::string_view value, ListOptionsState& options) -> std::string {
         const std::optional<std::int32_t> calls = Number(util::TrimBlanks(value), 1000000);
         if (!calls) return "is not a number of calls from 0 (all) to 1000000";
         options.lastCalls = *calls;
         return {};
       },
       [](const ListOptionsState& options) { return std::to_string(options.lastCalls); }},
      {"list_no_speed_label", "shown for a call without a modem speed (telnet, SSH), and its class in the statistics",
       "",
       [](std::string_view value, ListOptionsState& options) -> std::string {
         const std::string_view label = util::TrimBlanks(value);
         // Checked before the assignment, because the label's string type has room for just this
         // many characters.
         if (label.size() > kNoSpeedLabelLength) {
           return "is longer than " + std::to_string(kNoSpeedLabelLength) + " characters";
         }
         options.noSpeedLabel = label;
         return {};
       },
       [](const ListOptionsState& options) { return options.noSpeedLabel.str(); }},
  };
  return rows;
}

void AddListSettings() {
  std::vector<bbsfiles::ProgramSetting>& settings = bbsfiles::ProgramSettings.rows;
  for (const ListSettingRow& row : ListSettingRows()) {
    const auto known = std::find_if(settings.begin(), settings.end(), [&row](const bbsfiles::ProgramSetting& setting) {
      return setting.name == row.name;
    });
    // A name already among the settings is passed over, so a second call adds no duplicates.
    if (known != settings.end()) continue;
    settings.push_back({std::string(row.name), std::string(row.help), std::string(row.builtIn),
                        [&row](std::string_view value) { return row.apply(value, ListOptions); },
                        [&row] { return row.show(ListOptions); }});
  }
}

}  // namespace tolven::door
