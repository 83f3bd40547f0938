// The list program's two costly steps on big files:
//  - the scan of a call log of one million calls (118 MB, the call times of call_times.h),
//    beside a plain sequential read of the same file in the same run (the goal: the scan
//    within twice the read);
//  - one list page drawn (local screen only) with a caller table of 100,000 users whose
//    callers stand at its end (the goal: under 5 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/call_times.h"
#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "door/list_screen.h"
#include "door/records.h"
#include "platform/dos/dos.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/output/device.h"
#include "tools/lib/bbs_writer.h"

namespace {

using namespace tolven;
namespace dos = platform::dos;
using door::CallerEntry;
using door::CallRecord;

constexpr std::size_t kLogCalls = 1'000'000;
constexpr std::size_t kTableUsers = 100'000;

std::string UserName(std::size_t i) { return "User Number " + std::to_string(i); }

CallRecord Call(std::size_t i) {
  static constexpr std::uint16_t kSpeeds[] = {1200, 2400, 9600, 14400, 16800, 19200, 28800, 0, 38400};
  CallRecord call;
  call.set(CallRecord::line, static_cast<std::uint8_t>(1 + i % 4));
  call.set(CallRecord::callerName, i % 50 == 0 ? std::string("Erik Tolven") : UserName(i % kTableUsers));
  call.set(CallRecord::city, "Springfield");
  call.set(CallRecord::speed, kSpeeds[i % std::size(kSpeeds)]);
  call.set(CallRecord::callCount, static_cast<std::int32_t>(1 + i % 7));
  call.set(CallRecord::logOn, bench::LogOnText(i));
  call.set(CallRecord::logOff, bench::LogOffText(i));
  call.set(CallRecord::attributes, static_cast<std::uint8_t>(i % 11 == 0));
  return call;
}

// The files, written once into a scratch directory that is removed at the end.
class Files {
 public:
  Files() {
    char pattern[] = "/tmp/tolven-bench-XXXXXX";
    dir_ = std::string(mkdtemp(pattern)) + "/";
    dosDir_ = tools::DosFormPath(dir_);

    std::vector<CallRecord> calls(kLogCalls);
    for (std::size_t i = 0; i < kLogCalls; ++i) calls[i] = Call(i);
    tools::WriteRecords(dir_ + "BIGLOG.BBS", calls);

    std::vector<CallerEntry> entries(kTableUsers);
    for (std::size_t i = 0; i < kTableUsers; ++i) {
      entries[i].set(CallerEntry::name, UserName(i));
      entries[i].set(CallerEntry::handle, "Handle " + std::to_string(i));
      entries[i].set(CallerEntry::security, static_cast<std::int32_t>(10 * (i % 20)));
    }
    tools::WriteRecords(dir_ + "TOLVEN.DAT", entries);

    // A page of callers from the end of the table: every lookup reads nearly all of it.
    std::vector<CallRecord> page;
    for (std::size_t i = 0; i < door::kLinesPerPage; ++i) {
      CallRecord call = Call(1);
      call.set(CallRecord::callerName, UserName(kTableUsers - 1 - i));
      page.push_back(call);
    }
    tools::WriteRecords(dir_ + "PAGELOG.BBS", page);
  }
  ~Files() { std::filesystem::remove_all(dir_); }

  std::string Dos(std::string_view name) const { return dosDir_ + std::string(name); }
  const std::string& DosDir() const { return dosDir_; }

 private:
  std::string dir_, dosDir_;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

void OpenLog(std::string_view name) {
  if (door::CallLog.LogFile.Open(TheFiles().Dos(name), dos::kReadShared, CallRecord::kSize) != dos::Error::Ok) {
    std::abort();
  }
}

void BM_ReadCallLogSequentially(benchmark::State& state) {
  const std::string path = TheFiles().Dos("BIGLOG.BBS");
  std::vector<CallRecord> records(door::kRecordsPerRead);
  for (auto _ : state) {
    dos::File log;
    if (log.Open(path, dos::kReadShared, CallRecord::kSize) != dos::Error::Ok) std::abort();
    std::size_t total = 0, read = 0;
    do {
      read = log.Read(records.data(), records.size()).value;
      total += read;
    } while (read > 0);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLogCalls * CallRecord::kSize));
}
BENCHMARK(BM_ReadCallLogSequentially)->Unit(benchmark::kMillisecond);

void BM_ScanCallLog(benchmark::State& state) {
  ResetRuntimeState();
  door::ResetDoorState();
  door::ControlSettings.excludedName = "Erik Tolven";
  OpenLog("BIGLOG.BBS");
  for (auto _ : state) {
    door::ScanCallLog();
    benchmark::DoNotOptimize(door::CallStats.callsToday);
  }
  if (door::CallStats.callsToday != static_cast<std::int32_t>(kLogCalls - kLogCalls / 50)) std::abort();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLogCalls * CallRecord::kSize));
  door::ResetDoorState();
}
BENCHMARK(BM_ScanCallLog)->Unit(benchmark::kMillisecond);

void BM_DrawListPage(benchmark::State& state) {
  ResetRuntimeState();
  door::ResetDoorState();
  state::Door.ProgramDir = std::string_view(TheFiles().DosDir());
  state::Door.DoorStarted = true;
  state::Door.LocalMode = true;
  state::Drop.exitInfo.set(state::ExitInfo::timeLeft, 600);  // the watch must not end the call
  door::ControlSettings.nameMode = 'H';
  door::ControlSettings.colourText = {"\x1b[0;36m", "\x1b[1;36m", "\x1b[1;34m", "\x1b[1;33m"};
  door::ControlSettings.LabelTable[0] = {"Member", 50};
  door::CallStats.callsToday = 12;
  OpenLog("PAGELOG.BBS");
  output::InstallOutputDevice();
  for (auto _ : state) door::ShowListPage(0);
  output::RestoreStandardStreams();
  door::ResetDoorState();
  ResetRuntimeState();
}
BENCHMARK(BM_DrawListPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
