/*
 * Runs ApplyDoorSettings on a scratch DOOR.CFG and environment variables and checks the outcome in
 * two places: the DoorSettings list, which holds values as text with their source, and the Config
 * state, which holds them in the form the door uses. A bad line or an unusable file makes the call
 * return false and leaves a message in fileProblem that names the file and, for a line, its
 * number.
 */
#include "runtime/bbsfiles/door_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/dos/dos.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/platform/dos/dos_test_dir.h"
#include "tests/support/floor_services.h"

namespace tolven::bbsfiles {
namespace {

using test_support::DosTestDir;
using test_support::ScopedEnv;

class DoorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetWithFakeServices();
    ::unsetenv("RA");
    ::unsetenv("DOOR_SETTINGS");
    // ProgramDir is where DOOR.CFG is found while DOOR_SETTINGS is unset, and it becomes
    // system_dir when nothing else names one. Dos() has no trailing backslash here, so one is
    // added.
    state::Door.ProgramDir = util::Text(dir_.Dos() + "\\");
    SetConfigDefaults();
  }
  void TearDown() override { test_support::ResetWithFakeServices(); }

  const SettingValue& Value(const std::string& name) const {
    const auto& values = DoorSettings.values;
    // The name must be one that is in the list, as the result of the search is dereferenced at
    // once.
    return *std::find_if(values.begin(), values.end(), [&name](const SettingValue& v) { return v.name == name; });
  }

  DosTestDir dir_;
};

TEST_F(DoorSettingsTest, EachValueFromTheFileElseTheEnvironmentElseItsDefault) {
  dir_.MakeDir("data");
  dir_.Put("DOOR.CFG",
           "# the board\n; and its log\nlog_file = " + dir_.Linux("door.log") +
               "\r\nMULTI_LINE = yes\n  page_hours = 22:00 - 06:00  \nstatus_fore=14\n\nboard_name = Ye Olde BBS\n");
  {
    const ScopedEnv ra("RA", dir_.Linux("data"));
    ASSERT_TRUE(ApplyDoorSettings()) << DoorSettings.fileProblem;
  }
  EXPECT_EQ(Value("system_dir").value, dir_.Dos() + "\\data\\");
  EXPECT_EQ(Value("system_dir").source, "environment RA");
  EXPECT_EQ(state::Config.BbsSystemDir.str(), dir_.Dos() + "\\data\\");
  // The default of text_dir follows system_dir, even when that one came from the environment.
  EXPECT_EQ(Value("text_dir").value, dir_.Dos() + "\\data\\");
  EXPECT_EQ(Value("text_dir").source, "built-in default");
  EXPECT_EQ(Value("log_file").value, dir_.Dos() + "\\door.log");
  EXPECT_EQ(Value("log_file").source, "DOOR.CFG line 3");
  EXPECT_TRUE(state::Config.bbsConfig.get(state::BbsConfig::multiLine));
  EXPECT_EQ(Value("page_hours").value, "22:00-06:00");
  EXPECT_EQ(state::Config.bbsConfig.get(state::PageStart(6)), "22:00");
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::statusFore), 14);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::statusBack), 7);
  EXPECT_EQ(state::Config.bbsConfig.get(state::BbsConfig::systemName), "Ye Olde BBS");
  EXPECT_EQ(Value("log_style").value, "dated");

  // No settings file: every value its default; system_dir the program's directory.
  std::filesystem::remove(dir_.Linux("DOOR.CFG"));
  // RA went out of scope with the block above, so neither a file nor the environment is left, and
  // no value of the first call may linger.
  ASSERT_TRUE(ApplyDoorSettings());
  EXPECT_EQ(DoorSettings.file, "");
  EXPECT_EQ(Value("system_dir").value, dir_.Dos() + "\\");
  for (const SettingValue& value : DoorSettings.values) EXPECT_EQ(value.source, "built-in default") << value.name;
}

TEST_F(DoorSettingsTest, ASettingsFileThatCannotBeUsedIsNamedWithItsLine) {
  // Opening a FIFO for reading normally blocks until a writer comes, so the kind of file has to be
  // checked first or the test would hang.
  ASSERT_EQ(::mkfifo(dir_.Linux("fifo.cfg").c_str(), 0600), 0);
  const struct {
    std::string text;  // the file's lines; empty: DOOR_SETTINGS names the FIFO
    std::string problem;
  } cases[] = {
      {"multi_line = yes\nlog_size = 10\n", "DOOR.CFG: line 2: \"log_size = 10\" is no known name = value"},
      {"system_dir\n", "line 1: \"system_dir\" is no known name = value"},
      {"status_back = 9\n", "DOOR.CFG: line 1: status_back \"9\" is not a colour from 0 to 7"},
      {"page_hours = 8-22\n", "line 1: page_hours \"8-22\" is not HH:MM-HH:MM"},
      {"multi_line = maybe\n", "line 1: multi_line \"maybe\" is not yes or no"},
      {"log_style = fancy\n", "line 1: log_style \"fancy\" is not dated or plain"},
      {"board_name = " + std::string(40, 'x') + "\n",
       "line 1: board_name \"" + std::string(40, 'x') + "\" is longer than 30 characters"},
      {"a = b\n" + std::string(300, 'c') + "\n", "DOOR.CFG: line 2 is longer than 255 characters"},
      {"", "fifo.cfg: a FIFO, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    dir_.Put("DOOR.CFG", c.text);
    const ScopedEnv named("DOOR_SETTINGS", c.text.empty() ? dir_.Linux("fifo.cfg") : dir_.Dos("DOOR.CFG"));
    EXPECT_FALSE(ApplyDoorSettings());
    EXPECT_NE(DoorSettings.fileProblem.find(c.problem), std::string::npos) << DoorSettings.fileProblem;
    EXPECT_TRUE(DoorSettings.fileProblem.starts_with("settings file " + dir_.Dos())) << DoorSettings.fileProblem;
  }
}

}  // namespace
}  // namespace tolven::bbsfiles
