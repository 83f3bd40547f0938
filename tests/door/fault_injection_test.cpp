// A failing machine: the whole list door runs over a board while one system call fails (open,
// read, write, rename, fsync, close; with EIO, ENOSPC, EFBIG, EINTR or EAGAIN), once for every
// call of that kind in each part of the run: start-up, the list, the table build and the exit
// procedure. Every such run ends as defined: normally, with the not-found box, with a drop-file
// message or with a logged run-time error; the drop file goes back whenever the failure spared
// it; no file is left half-written and the board's own files stay as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "door/list_screen.h"
#include "platform/console/clock.h"
#include "platform/console/run_main.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/exit_procedure.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/fake_port.h"
#include "tests/support/screen_text.h"
#include "tools/lib/bbs_writer.h"

namespace tolven::door {
namespace {

namespace sys = platform::sys;
using test_support::BbsFixture;
using test_support::ExitInfo;
using test_support::UserRecord;

enum class Part { None, StartUp, List, TableBuild, ExitProcedure };
constexpr std::array kParts = {Part::StartUp, Part::List, Part::TableBuild, Part::ExitProcedure};
constexpr std::array kCalls = {sys::Call::Open,   sys::Call::Read,  sys::Call::Write,
                               sys::Call::Rename, sys::Call::Fsync, sys::Call::Close};
constexpr std::array kErrors = {EIO, ENOSPC, EFBIG, EINTR, EAGAIN};

const char* NameOf(sys::Call call) {
  switch (call) {
    case sys::Call::Open: return "open";
    case sys::Call::Read: return "read";
    case sys::Call::Write: return "write";
    case sys::Call::Rename: return "rename";
    case sys::Call::Fsync: return "fsync";
    case sys::Call::Close: return "close";
    default: return "other";
  }
}

const char* NameOf(Part part) {
  switch (part) {
    case Part::StartUp: return "start-up";
    case Part::List: return "list";
    case Part::TableBuild: return "table build";
    case Part::ExitProcedure: return "exit procedure";
    case Part::None: break;
  }
  return "";
}

// Fails call number `nth` of kind `call` made during `part` (nth 0: counts only).
class PartPlan : public sys::FaultPlan {
 public:
  PartPlan(Part part, sys::Call call, int nth, int error) : part_(part), call_(call), nth_(nth), error_(error) {}
  int FailureFor(sys::Call call) override {
    if (current != part_ || call != call_) return 0;
    return ++seen == nth_ ? error_ : 0;
  }
  Part current = Part::None;
  int seen = 0;

 private:
  Part part_;
  sys::Call call_;
  int nth_, error_;
};

// The board's files the door only reads.
constexpr std::string_view kBoardFiles[] = {"CONFIG.RA", "MODEM.RA",     "LIMITS.RA",  "LANGUAGE.RA", "ENGLISH.RAL",
                                            "USERS.BBS", "LASTCALL.BBS", "USERON.BBS", "TOLVEN.CTL",  "DORINFO1.DEF"};

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir_ = std::filesystem::current_path();
    std::filesystem::current_path(bbs_.Dir());
    ::setenv("RA", bbs_.Dos().c_str(), 1);
  }
  void TearDown() override {
    ResetDoorState();
    ResetRuntimeState();
    std::filesystem::current_path(startDir_);
    ::unsetenv("RA");
  }

  // A fresh board: a remote caller on node 1, a call log of 30 calls, no caller table yet.
  void WriteBoard() {
    for (const auto& entry : std::filesystem::directory_iterator(bbs_.Dir())) std::filesystem::remove_all(entry);
    bbs_.WriteConfig([](test_support::BbsConfig& c) { c.set(test_support::BbsConfig::multiLine, true); });
    bbs_.WriteModem();
    bbs_.WriteLimits({{.level = 100, .dailyMinutes = 120}});
    bbs_.WriteRal("ENGLISH.RAL", std::vector<test_support::LanguageText>{{0, "Y Yes"}});
    bbs_.WriteLanguage({{.name = "English", .ralFile = bbs_.DosPath("ENGLISH.RAL")}});
    bbs_.WriteExitInfo([](ExitInfo& e) {
      e.set(ExitInfo::baud, std::uint16_t{2400});
      e.set(ExitInfo::writtenAt, "--:--");
    });
    bbs_.WriteDorInfo(1);
    std::vector<test_support::BoardUser> users;
    std::vector<test_support::LoggedCall> calls;
    for (int i = 1; i <= 30; ++i) {
      const std::string name = "Caller Number" + std::to_string(i);
      users.push_back({.name = name, .handle = "Handle" + std::to_string(i), .security = 100});
      calls.push_back({.line = 1, .name = name, .city = "Town", .speed = 14400, .callCount = 5});
    }
    bbs_.WriteUsers(users);
    bbs_.WriteCallLog(calls);
    bbs_.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
    bbs_.WriteControlFile({bbs_.DosPath("USERS.BBS"), "", "H", "3", "11", "9", "14", "Member_100"});
    for (std::string_view name : kBoardFiles) board_[std::string(name)] = bbs_.ReadFile(name);
  }

  // The list door's main line, part by part, with `plan` told which part runs.
  int RunDoor(PartPlan& plan) {
    ResetDoorState();
    ResetRuntimeState();
    platform::SetClock(&clock_);
    test_support::InstallFakePort(port_);
    port_.Script(">>Q");
    const sys::ScopedFaultPlan installed(plan);
    return platform::RunMain([&] {
      doorrun::InitRuntime();
      state::Door.ProgramDir = std::string_view(bbs_.Dos());
      platform::SetExitProcedure([&](const platform::ProgramEnd& end) {
        plan.current = Part::ExitProcedure;
        doorrun::ExitProcedure(end);
      });
      plan.current = Part::StartUp;
      doorrun::StartDoor();
      state::Drop.AnsiMode = true;
      plan.current = Part::List;
      ReadControlFile();
      ScanCallLog();
      RunListLoop();
      plan.current = Part::TableBuild;
      BuildCallerTable();
      platform::Halt(0);
    });
  }

  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }

  platform::FakeClock clock_;
  test_support::FakePort port_;
  BbsFixture bbs_;
  std::map<std::string, std::string> board_;
  std::filesystem::path startDir_;
};

TEST_F(FaultInjection, EveryFailingCallEndsAsDefined) {
  // How many calls of each kind each part makes when nothing fails.
  std::map<std::pair<Part, sys::Call>, int> counts;
  for (Part part : kParts) {
    for (sys::Call call : kCalls) {
      WriteBoard();
      PartPlan counting(part, call, 0, 0);
      ASSERT_EQ(RunDoor(counting), 0) << Log();
      counts[{part, call}] = counting.seen;
    }
  }
  WriteBoard();
  {
    PartPlan none(Part::None, sys::Call::Open, 0, 0);
    ASSERT_EQ(RunDoor(none), 0);
  }
  const std::string table = bbs_.ReadFile("TOLVEN.DAT");

  int runs = 0;
  for (Part part : kParts) {
    for (sys::Call call : kCalls) {
      for (int error : kErrors) {
        for (int nth = 1; nth <= counts[{part, call}]; ++nth) {
          SCOPED_TRACE(std::string(NameOf(part)) + ": " + NameOf(call) + " number " + std::to_string(nth) +
                       " fails with " + std::strerror(error));
          WriteBoard();
          PartPlan plan(part, call, nth, error);
          const int exitCode = RunDoor(plan);
          ++runs;
          const std::string log = Log();
          if (exitCode > 1) {
            // Logged once the door run has started (unless the exit procedure itself failed);
            // the local screen shows it in any case.
            const std::string error = "Runtime error " + std::to_string(exitCode) + " at ";
            EXPECT_NE(test_support::ScreenPicture().find(error), std::string::npos) << test_support::ScreenPicture();
            if (state::Door.DoorStarted && part != Part::ExitProcedure) {
              EXPECT_NE(log.find(error), std::string::npos) << log;
            }
          } else {
            EXPECT_TRUE(exitCode == 0 || exitCode == 1) << exitCode;
          }
          // A failure the door retries (EINTR) changes nothing at all.
          if (error == EINTR) {
            EXPECT_EQ(exitCode, 0) << log;
          }

          const ExitInfo dropFile = bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS").at(0);
          EXPECT_EQ(bbs_.ReadFile("EXITINFO.BBS").size(), ExitInfo::kSize);
          // Only a failure of the drop file's own open or write at the end keeps it from going
          // back; the open is then reported in its two lines, the write as a run-time error.
          const bool writtenBack = dropFile.get(ExitInfo::writtenAt) != "--:--";
          const bool dropFileFailed =
              part == Part::ExitProcedure && error != EINTR && (call == sys::Call::Open || call == sys::Call::Write);
          if (state::Drop.ExitInfoRead) {
            EXPECT_EQ(writtenBack, !dropFileFailed);
          }
          if (dropFileFailed && call == sys::Call::Open) {
            EXPECT_NE(test_support::ScreenPicture().find("Error while opening: "), std::string::npos);
          }
          for (const auto& [name, bytes] : board_) EXPECT_EQ(bbs_.ReadFile(name), bytes) << name;
          if (bbs_.Exists("TOLVEN.DAT")) {
            EXPECT_EQ(bbs_.ReadFile("TOLVEN.DAT"), table) << "a half-written table";
          }
          for (const auto& entry : std::filesystem::directory_iterator(bbs_.Dir()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("TOLVEN.$")) << entry.path();
        }
      }
    }
  }
  RecordProperty("runs", runs);
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace tolven::door
