// The door and the end-to-end probes on the sample board, run the same way as the runs
// recorded in tests/e2e/recordings, give the same bytes: what the caller received, the local
// screen after every step, the exit code, and the files the run left on the board.
//
// To record again: TOLVEN_RECORD_FROM=DIR build/tests/e2e_tests --gtest_filter='RecordedRuns*'
// runs tolven, tolven-sample, door_run_probe and hot_key_probe from DIR and writes the
// recordings into the source tree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "runtime/state/exit_info.h"
#include "tests/support/door_process.h"

namespace tolven {
namespace {

namespace fs = std::filesystem;
using state::ExitInfo;
using state::UserRecord;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::DoorResult;

const fs::path kRecordings = fs::path(TOLVEN_SOURCE_DIR) / "tests/e2e/recordings";

// Where the programs come from: the recording's programs, or this build.
struct Programs {
  fs::path tolven, sample, doorRunProbe, hotKeyProbe;
  bool recording = false;
};

Programs ProgramsInUse() {
  if (const char* from = std::getenv("TOLVEN_RECORD_FROM"); from != nullptr && *from != '\0') {
    const fs::path dir = from;
    return {dir / "tolven", dir / "tolven-sample", dir / "door_run_probe", dir / "hot_key_probe", true};
  }
  const fs::path build = TOLVEN_BINARY_DIR;
  return {build / "tolven", build / "tolven-sample", build / "tests/door_run_probe", build / "tests/hot_key_probe",
          false};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Today's date in the forms the door and the runtime write it.
std::vector<std::string> TodayTexts() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::vector<std::string> texts;
  for (const char* format : {"%d-%b-%y", "%m-%d-%y", "%d-%m-%y", "%d-%b"}) {
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    texts.emplace_back(text);
  }
  return texts;
}

void ReplaceAll(std::string& bytes, const std::string& part, const std::string& by) {
  for (std::size_t at = bytes.find(part); at != std::string::npos; at = bytes.find(part, at + by.size()))
    bytes.replace(at, part.size(), by);
}

// What changes from run to run and day to day: the board's own directory (as a Linux and as a
// DOS path), today's date, the time of day in log lines and the time the drop file was written
// back at.
std::string Masked(std::string bytes, const std::string& boardDir) {
  std::string dosBoardDir = "Z:" + boardDir;
  std::replace(dosBoardDir.begin(), dosBoardDir.end(), '/', '\\');
  ReplaceAll(bytes, dosBoardDir, "<board in DOS form>");
  ReplaceAll(bytes, boardDir, "<board>");
  for (const std::string& today : TodayTexts()) ReplaceAll(bytes, today, std::string(today.size(), '#'));
  return bytes;
}

std::string MaskedFile(const std::string& file, std::string bytes) {
  if (file == "EXITINFO.BBS" && bytes.size() == ExitInfo::kSize) {
    const auto at = ExitInfo::writtenAt.at;
    bytes.replace(at + 1u, ExitInfo::writtenAt.capacity, std::string(ExitInfo::writtenAt.capacity, '#'));
  }
  if (file.ends_with(".LOG")) bytes = std::regex_replace(bytes, std::regex(R"(\d\d:\d\d:\d\d)"), "##:##:##");
  return bytes;
}

// The sample board, with its local call made a remote 19200 bps call on COM1; `avatar` makes
// the caller's emulation AVATAR.
class RecordedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolven-recorded-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    board_ = pattern;
    const std::string command = programs_.sample.string() + " " + board_.string() + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    fs::copy_file(programs_.tolven, board_ / "tolven");
    // Paging switched off by the sysop, so the status line does not follow the time of day
    // through the board's paging hours.
    WriteAll(board_ / "PAGESTAT.RA", "2\r\n");
    before_ = BoardFiles();
  }
  void TearDown() override { fs::remove_all(board_); }

  void MakeRemoteCall(bool avatar) {
    std::string exitInfo = ReadAll(board_ / "EXITINFO.BBS");
    ASSERT_EQ(exitInfo.size(), ExitInfo::kSize);
    ExitInfo drop;
    std::memcpy(drop.bytes.data(), exitInfo.data(), ExitInfo::kSize);
    drop.set(ExitInfo::baud, std::uint16_t{19200});
    util::FieldView user = drop.User();
    if (avatar) user.set(UserRecord::attribute2, static_cast<std::uint8_t>(user.get(UserRecord::attribute2) | 0x02));
    exitInfo.assign(reinterpret_cast<const char*>(drop.bytes.data()), ExitInfo::kSize);
    WriteAll(board_ / "EXITINFO.BBS", exitInfo);
    std::string dorInfo = ReadAll(board_ / "DORINFO1.DEF");
    dorInfo.replace(dorInfo.find("COM0\r\n"), 6, "COM1\r\n");
    dorInfo.replace(dorInfo.find("0 BAUD"), 6, "19200 BAUD");
    WriteAll(board_ / "DORINFO1.DEF", dorInfo);
    before_["EXITINFO.BBS"] = exitInfo;
    before_["DORINFO1.DEF"] = dorInfo;
  }

  DoorProcessOptions Options(const fs::path& program, std::vector<std::string> args = {}) {
    return {.program = program.string(),
            .args = std::move(args),
            .workingDir = board_.string(),
            .env = {{"RA", board_.string()}}};
  }

  // Sends `key` once the caller has `wait` as often as `count`, and keeps the screen then.
  void Step(DoorProcess& door, const std::string& wait, int count, std::string_view key) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (Occurrences(door.CallerReceived(), wait) < count && std::chrono::steady_clock::now() < deadline)
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    ASSERT_GE(Occurrences(door.CallerReceived(), wait), count) << "waiting for " << wait;
    screens_ += "-- before " + std::string(key) + "\n" + door.RequestScreenDump();
    door.Send(key);
  }

  // Compares the run with its recording `name` (or records it).
  void Check(const std::string& name, const DoorResult& result) {
    // clang-format off
    std::map<std::string, std::string> parts = {
        {name + ".caller", result.callerReceived},
        {name + ".screens", screens_ + "-- at the end\n" + result.screen + result.screenAttributes},
        {name + ".exit", std::to_string(result.exitCode) + "\n" + result.standardOutput + result.standardError},
    };
    // clang-format on
    std::string files;
    for (const auto& [file, bytes] : BoardFiles()) {
      if (auto was = before_.find(file); was != before_.end() && was->second == bytes) continue;
      files += "-- " + file + " (" + std::to_string(bytes.size()) + " bytes)\n" + MaskedFile(file, bytes) + "\n";
    }
    parts[name + ".files"] = files;
    for (auto& [file, bytes] : parts) {
      bytes = Masked(bytes, board_.string());
      if (programs_.recording) {
        fs::create_directories(kRecordings);
        WriteAll(kRecordings / file, bytes);
      } else {
        ASSERT_TRUE(fs::exists(kRecordings / file)) << file;
        EXPECT_EQ(bytes, ReadAll(kRecordings / file)) << file;
      }
    }
  }

  // Every file of the board but the door's program, by its path in the board.
  std::map<std::string, std::string> BoardFiles() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(board_)) {
      const std::string file = fs::relative(entry.path(), board_).string();
      if (entry.is_regular_file() && file != "tolven") files[file] = ReadAll(entry.path());
    }
    return files;
  }

  static int Occurrences(std::string_view text, std::string_view part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

  Programs programs_ = ProgramsInUse();
  fs::path board_;
  std::map<std::string, std::string> before_;
  std::string screens_;
};

// Page 1, the next page and back, the statistics and back, and the end.
class ListSessions : public RecordedRuns, public ::testing::WithParamInterface<bool> {};

TEST_P(ListSessions, SamplePagesStatisticsAndEnd) {
  const bool avatar = GetParam();
  MakeRemoteCall(avatar);
  DoorProcess door(Options(board_ / "tolven"));
  // The end of a page's footer: page of 3.
  const std::string page = " of \x1b[1;36m3 \r\n";
  Step(door, page, 1, ">");
  Step(door, page, 2, "<");
  Step(door, page, 3, "S");
  Step(door, "] to Continue.", 1, "\r");
  Step(door, page, 4, "Q");
  Check(avatar ? "list_avatar" : "list_ansi", door.Wait());
}

INSTANTIATE_TEST_SUITE_P(Callers, ListSessions, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Avatar" : "Ansi"; });

TEST_F(RecordedRuns, DoorRunProbeGreetsWaitsAndEnds) {
  MakeRemoteCall(false);
  DoorProcess door(Options(programs_.doorRunProbe));
  Step(door, "Probe says hello", 1, "x");
  Check("door_run_probe", door.Wait());
}

TEST_F(RecordedRuns, DoorRunProbeEndsWithARunTimeError) {
  MakeRemoteCall(false);
  DoorProcess door(Options(programs_.doorRunProbe, {"runerror"}));
  Step(door, "Probe says hello", 1, "x");
  Check("door_run_probe_runerror", door.Wait());
}

TEST_F(RecordedRuns, HotKeyProbeReportsKeys) {
  MakeRemoteCall(false);
  DoorProcess door(Options(programs_.hotKeyProbe));
  Step(door, "Probe ready", 1, "a");
  Step(door, "key 61", 1, "\x1b");
  Step(door, "key 1B", 1, "q");
  Check("hot_key_probe", door.Wait());
}

}  // namespace
}  // namespace tolven
