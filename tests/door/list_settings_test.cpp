/*
 * Checks the table of list settings, in which each row turns a text value into an option and the
 * option back into text. Apply returns an empty text on success and otherwise the reason for the
 * refusal; show gives the value in one fixed form. The tests find rows by name and go through
 * built-in, accepted and refused values.
 */
#include "door/list_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tolven::door {
namespace {

const ListSettingRow& RowNamed(std::string_view name) {
  const auto& rows = ListSettingRows();
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const ListSettingRow& r) { return r.name == name; });
  EXPECT_NE(row, rows.end()) << name;
  return *row;
}

TEST(ListSettingRows, EachBuiltInValueLeavesItsOptionOff) {
  ListOptionsState options;
  for (const ListSettingRow& row : ListSettingRows()) {
    // The rows share one options object, so Any at the end also shows that no built-in value
    // switched on another row's option. A built-in value must be readable by apply and be written
    // just as show writes it.
    EXPECT_EQ(row.apply(row.builtIn, options), "") << row.name;
    EXPECT_EQ(row.show(options), row.builtIn) << row.name;
  }
  EXPECT_FALSE(options.Any());
}

TEST(ListSettingRows, ReadValuesAndShowThemBack) {
  struct Case {
    std::string_view name, value, shown;
  };
  // Levels may be parted by blanks or commas, names by commas only, since a name may hold a blank.
  // Empty parts are dropped, and what is shown is the tidy form: " 255 200,,10 " comes back as
  // "255, 200, 10".
  const Case cases[] = {
      {"list_hide_levels", "255, 200", "255, 200"},
      {"list_hide_levels", " 255 200,,10 ", "255, 200, 10"},
      {"list_hide_levels", "", ""},
      {"list_hide_names", "Sysop Sam,  Invisible Ike ,", "Sysop Sam, Invisible Ike"},
      {"list_collapse_repeats", "Yes", "yes"},
      {"list_collapse_repeats", "off", "no"},
      {"list_today_only", "1", "yes"},
      {"list_last_calls", "20", "20"},
      {"list_last_calls", " 0 ", "0"},
      {"list_no_speed_label", " Telnet ", "Telnet"},
      {"list_no_speed_label", "", ""},
  };
  for (const Case& c : cases) {
    ListOptionsState options;
    const ListSettingRow& row = RowNamed(c.name);
    EXPECT_EQ(row.apply(c.value, options), "") << c.name << " = " << c.value;
    EXPECT_EQ(row.show(options), c.shown) << c.name << " = " << c.value;
  }
}

TEST(ListSettingRows, SayWhyAValueCannotBeTaken) {
  struct Case {
    std::string_view name, value, why;
  };
  // The refused values sit close to the limits: 65536 is one too many, the second name has 36
  // characters against 35, and Internet has 8 against 7.
  const Case cases[] = {
      {"list_hide_levels", "255, sysop", "is not a list of security levels from 0 to 65535"},
      {"list_hide_levels", "65536", "is not a list of security levels from 0 to 65535"},
      {"list_hide_levels", "-1", "is not a list of security levels from 0 to 65535"},
      {"list_hide_names", "Ann, A name of thirty-six characters long", "holds a name longer than 35 characters"},
      {"list_collapse_repeats", "sometimes", "is not yes or no"},
      {"list_last_calls", "ten", "is not a number of calls from 0 (all) to 1000000"},
      {"list_last_calls", "-5", "is not a number of calls from 0 (all) to 1000000"},
      {"list_no_speed_label", "Internet", "is longer than 7 characters"},
  };
  for (const Case& c : cases) {
    ListOptionsState options;
    EXPECT_EQ(RowNamed(c.name).apply(c.value, options), c.why) << c.name << " = " << c.value;
    // A value is taken whole or not at all: the valid 255 before "sysop" and the valid Ann before
    // the long name must not stay behind.
    EXPECT_FALSE(options.Any()) << c.name << ": a refused value leaves the option off";
  }
}

}  // namespace
}  // namespace tolven::door
