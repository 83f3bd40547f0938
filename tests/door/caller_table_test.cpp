// Building the caller table: into a temporary file private to the process, never through a
// symlink planted at its name, and without leaving that file behind when the build fails.
#include "door/caller_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/control_file.h"
#include "door/driver.h"
#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/failing_calls.h"

namespace tolven::door {
namespace {

namespace sys = platform::sys;
using test_support::FailingCalls;

class CallerTableBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRuntimeState();
    ResetDoorState();
    platform::SetClock(&clock_);
    state::Door.ProgramDir = std::string_view(bbs_.Dos());
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""},
                     {.name = "Bo Berg", .handle = "Bear", .security = 10, .location = ""}});
    ControlSettings.usersFile = std::string_view(bbs_.DosPath("USERS.BBS"));
  }
  void TearDown() override {
    ResetDoorState();
    ResetRuntimeState();
  }

  static std::string TemporaryName() { return "TOLVEN.$" + std::to_string(::getpid()); }
  // The names in the directory that are temporary tables of any process.
  std::vector<std::string> TemporaryFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bbs_.Dir())) {
      const std::string name = entry.path().filename();
      if (name.starts_with("TOLVEN.$")) names.push_back(name);
    }
    return names;
  }
  std::vector<std::string> TableNames() const {
    std::vector<std::string> names;
    for (const CallerEntry& e : bbs_.ReadRecords<CallerEntry>("TOLVEN.DAT"))
      names.emplace_back(e.get(CallerEntry::name));
    return names;
  }
  // The exit code the build ends the program with, -1 when it does not.
  static int EndOfBuild() {
    try {
      BuildCallerTable();
    } catch (const platform::ProgramEnd& end) {
      return end.exitCode;
    }
    return -1;
  }

  platform::FakeClock clock_;
  test_support::BbsFixture bbs_;
};

// What an earlier process of the same number left at the temporary name, a plain file or a
// planted symlink, is removed first: the table is built, nothing is written through the link.
TEST_F(CallerTableBuild, WhatLiesAtTheTemporaryNameIsReplacedNeverWrittenThrough) {
  struct Case {
    const char* name;
    std::function<void(const test_support::BbsFixture&)> plant;
  };
  // clang-format off
  const Case cases[] = {
      {"a stale temporary file", [](const auto& bbs) { bbs.WriteText(TemporaryName(), "half a table"); }},
      {"a symlink to another file",
       [](const auto& bbs) { ASSERT_EQ(::symlink(bbs.Path("VICTIM").c_str(), bbs.Path(TemporaryName()).c_str()), 0); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bbs_.Path("TOLVEN.DAT"));
    bbs_.WriteText("VICTIM", "precious");
    c.plant(bbs_);
    EXPECT_EQ(EndOfBuild(), -1);
    EXPECT_EQ(TableNames(), (std::vector<std::string>{"Ann Lee", "Bo Berg"}));
    EXPECT_FALSE(std::filesystem::is_symlink(bbs_.Path("TOLVEN.DAT")));
    EXPECT_EQ(bbs_.ReadFile("VICTIM"), "precious");
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_TRUE(CallerTable.TableFile.IsOpen());
  }
}

// A build that fails leaves no temporary file; a rename that fails because another door has
// just put its table in place is no failure at all.
TEST_F(CallerTableBuild, AFailedBuildLeavesNoTemporaryFileAndALostRaceIsNoFailure) {
  struct Case {
    const char* name;
    sys::Call call;
    int error;
    bool tableThere;
    int exitCode;  // -1: the build goes on
  };
  // clang-format off
  const Case cases[] = {
      {"the disk is full", sys::Call::Write, ENOSPC, false, 101},
      {"the temporary file cannot be made", sys::Call::Open, EACCES, false, 5},
      {"another door renamed first", sys::Call::Rename, ENOENT, true, -1},
      {"the rename fails and there is no table", sys::Call::Rename, ENOENT, false, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bbs_.Path("TOLVEN.DAT"));
    if (c.tableThere) bbs_.WriteRecords<CallerEntry>("TOLVEN.DAT", {});
    {
      FailingCalls failing(c.call, 1, c.error);
      EXPECT_EQ(EndOfBuild(), c.exitCode);
    }
    EXPECT_TRUE(TemporaryFiles().empty());
    EXPECT_EQ(bbs_.Exists("TOLVEN.DAT"), c.tableThere);
  }
}

TEST_F(CallerTableBuild, AMissingUserFileEndsWithTheNotFoundBoxAndLeavesNoTemporaryFile) {
  std::filesystem::remove(bbs_.Path("USERS.BBS"));
  EXPECT_EQ(EndOfBuild(), 1);
  EXPECT_TRUE(TemporaryFiles().empty());
  EXPECT_FALSE(bbs_.Exists("TOLVEN.DAT"));
}

}  // namespace
}  // namespace tolven::door
