// Many nodes at once: eight doors on the eight nodes of one BBS, started at the same moment,
// each with its own caller paging through the whole list, while the caller table is missing
// so that several nodes build it at once. Half the callers quit with Q (the door rebuilds the
// table once more at its end, the last call being a first-time caller's), the other half hang
// up on the last page (each of those doors logs "Carrier lost.").
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "tests/e2e/reliability_bbs.h"

namespace tolven::reliability {
namespace {

using test_support::DoorProcess;
using test_support::DoorResult;

constexpr int kRepetitions = 20;

struct NodeRun {
  int pagesSeen = 0;
  DoorResult result;
};

bool QuitsWithKey(int node) { return node % 2 == 1; }

NodeRun RunNode(const ReliabilityBbs& bbs, int node, std::latch& start) {
  NodeRun run;
  start.arrive_and_wait();
  DoorProcess door(bbs.Door(node));
  for (int page = 1; page <= kPages; ++page) {
    if (!door.WaitForCallerText(PageMarker(page), std::chrono::seconds(30))) break;
    run.pagesSeen = page;
    if (page < kPages) door.Send(">");
  }
  if (QuitsWithKey(node)) {
    door.Send("Q");
  } else {
    door.HangUp();
  }
  run.result = door.Wait(std::chrono::seconds(30));
  return run;
}

// Watches TOLVEN.DAT while the doors run: every time it is there, it must be the whole table.
class TableWatcher {
 public:
  TableWatcher(std::string path, std::uintmax_t wholeSize) : path_(std::move(path)), wholeSize_(wholeSize) {
    thread_ = std::thread([this] {
      while (!stop_) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path_, error);
        if (!error) {
          ++seen_;
          if (size != wholeSize_) ++partial_;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~TableWatcher() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int seen() const { return seen_; }
  int partial() const { return partial_; }

 private:
  std::string path_;
  std::uintmax_t wholeSize_;
  std::atomic<bool> stop_{false};
  std::atomic<int> seen_{0}, partial_{0};
  std::thread thread_;
};

std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = log.find("\r\n"); end != std::string::npos; end = log.find("\r\n", start)) {
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  if (start < log.size()) lines.push_back(log.substr(start));  // a line without its end
  return lines;
}

TEST(ReliabilityNodes, EightNodesPageThroughTheListAtOnceWhileTheTableIsBuilt) {
  ReliabilityBbs bbs(8);
  BbsFixture& files = bbs.Files();
  const std::string table = bbs.ExpectedTable();
  const std::string userOn = files.ReadFile("USERON.BBS");
  const std::regex carrierLost(R"(> \d\d-[A-Z][a-z][a-z] \d\d:\d\d:\d\d RA0([1-8]) Carrier lost\.)");

  // The BBS's log is there, as on a running BBS: the doors append to it.
  files.WriteText("RA.LOG", "");
  int failures = 0, tableLooks = 0;
  std::size_t logLinesBefore = 0;
  for (int repetition = 1; repetition <= kRepetitions; ++repetition) {
    SCOPED_TRACE("repetition " + std::to_string(repetition));
    std::filesystem::remove(files.Path("TOLVEN.DAT"));
    std::vector<std::string> dropFilesBefore;
    for (int n = 1; n <= bbs.Nodes(); ++n) dropFilesBefore.push_back(files.ReadFile(ReliabilityBbs::DropFile(n)));

    std::vector<NodeRun> runs(bbs.Nodes());
    {
      TableWatcher watcher(files.Path("TOLVEN.DAT"), table.size());
      std::latch start(bbs.Nodes());
      std::vector<std::thread> callers;
      for (int n = 1; n <= bbs.Nodes(); ++n) callers.emplace_back([&, n] { runs[n - 1] = RunNode(bbs, n, start); });
      for (std::thread& t : callers) t.join();
      watcher.Stop();
      tableLooks += watcher.seen();
      EXPECT_EQ(watcher.partial(), 0) << "TOLVEN.DAT seen partly written";
    }

    for (int n = 1; n <= bbs.Nodes(); ++n) {
      SCOPED_TRACE("node " + std::to_string(n));
      const NodeRun& run = runs[n - 1];
      const bool ok = run.pagesSeen == kPages && !run.result.timedOut && run.result.exitCode == 0 &&
                      ShowsWholeTable(run.result.callerReceived);
      if (!ok) ++failures;
      EXPECT_EQ(run.pagesSeen, kPages);
      EXPECT_FALSE(run.result.timedOut);
      EXPECT_EQ(run.result.exitCode, 0) << run.result.standardError;
      EXPECT_TRUE(ShowsWholeTable(run.result.callerReceived)) << "a list page was made from a partial table";
      if (QuitsWithKey(n)) {
        EXPECT_NE(run.result.callerReceived.find("Thanks for using"), std::string::npos);
      }

      // The drop file comes back whole: only the time it was written differs.
      const std::string after = files.ReadFile(ReliabilityBbs::DropFile(n));
      ASSERT_EQ(after.size(), ExitInfo::kSize);
      const std::string& before = dropFilesBefore[n - 1];
      for (std::size_t at = 0; at < ExitInfo::kSize; ++at) {
        if (at >= ExitInfo::writtenAt.at && at < ExitInfo::writtenAt.at + 6) continue;
        ASSERT_EQ(after[at], before[at]) << "drop file byte " << at;
      }
      EXPECT_TRUE(
          std::regex_match(files.ReadRecords<ExitInfo>(ReliabilityBbs::DropFile(n))[0].get(ExitInfo::writtenAt).str(),
                           std::regex(R"(\d\d:\d\d)")));
      EXPECT_FALSE(files.Exists("UserDoes." + std::to_string(n)));
    }

    EXPECT_EQ(files.ReadFile("USERON.BBS"), userOn);
    EXPECT_EQ(files.ReadFile("TOLVEN.DAT"), table);
    for (const auto& entry : std::filesystem::directory_iterator(files.Dir()))
      EXPECT_EQ(entry.path().filename().string().rfind("TOLVEN.$", 0), std::string::npos) << entry.path();

    // One whole line for every caller who hung up, each with its node.
    const std::vector<std::string> lines = LogLines(bbs.Log());
    ASSERT_EQ(lines.size(), logLinesBefore + bbs.Nodes() / 2);
    std::set<int> nodesLogged;
    for (std::size_t i = logLinesBefore; i < lines.size(); ++i) {
      std::smatch match;
      ASSERT_TRUE(std::regex_match(lines[i], match, carrierLost)) << lines[i];
      nodesLogged.insert(std::stoi(match[1]));
    }
    EXPECT_EQ(nodesLogged, (std::set<int>{2, 4, 6, 8}));
    logLinesBefore = lines.size();
  }
  EXPECT_EQ(failures, 0);
  RecordProperty("runs", kRepetitions * bbs.Nodes());
  RecordProperty("table_looks", tableLooks);
}

// Two doors on one node (the same caller on line 1 twice, as when a BBS starts a door for a
// node whose last door has not ended yet) build the missing caller table at the same moment:
// each builds in a temporary file of its own, and neither ends with a run-time error.
TEST(ReliabilityNodes, TwoDoorsOnOneNodeBuildTheTableAtOnce) {
  ReliabilityBbs bbs(2);
  BbsFixture& files = bbs.Files();
  files.WriteExitInfo(
      [](ExitInfo& e) {
        e.set(ExitInfo::baud, std::uint16_t{2400});
        e.User().set(UserRecord::name, ReliabilityBbs::CallerName(1));
      },
      ReliabilityBbs::DropFile(2));
  const std::string table = bbs.ExpectedTable();
  for (int round = 1; round <= 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove(files.Path("TOLVEN.DAT"));
    std::vector<DoorResult> results(2);
    std::latch start(2);
    std::vector<std::thread> doors;
    for (int dir = 1; dir <= 2; ++dir) {
      doors.emplace_back([&, dir] {
        start.arrive_and_wait();
        DoorProcess door(bbs.Door(dir));
        if (door.WaitForCallerText(PageMarker(1))) door.Send("Q");
        results[dir - 1] = door.Wait();
      });
    }
    for (std::thread& t : doors) t.join();
    for (const DoorResult& result : results) EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(bbs.Log().find("Runtime error"), std::string::npos) << bbs.Log();
    EXPECT_EQ(files.ReadFile("TOLVEN.DAT"), table);
    for (const auto& entry : std::filesystem::directory_iterator(files.Dir()))
      EXPECT_EQ(entry.path().filename().string().rfind("TOLVEN.$", 0), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace tolven::reliability
