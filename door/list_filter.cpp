/*
 * Picks the call records the list shows and turns them into lines, pages and statistics.
 * SelectListedCalls must run first, with the log open: it reads the log twice through SelectCalls
 * and leaves the result in ListedCalls and CallStats, on which the page count, the pages and the
 * statistics item rest. A page is rebuilt by reading on from its stored first record with the same
 * Shown test and the same LineMaker, so the options must stay as they were at the selection.
 */
#include "door/list_filter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>

#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/list_state.h"
#include "platform/console/clock.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "util/text.h"

namespace tolven::door {

util::ModuleState<ListSelection, &kDoorStates> ListedCalls;

namespace {

namespace dos = platform::dos;

constexpr std::size_t kRecordsPerPiece = 2048;

// The field is a length byte followed by its characters. The length is cut to the capacity, so a
// byte of 200 in a field of 5 gives 5 characters and not the bytes behind the field. The view
// points into the record and goes stale with it.
std::string_view FieldText(const std::uint8_t* bytes, util::TextField field) {
  const std::size_t length = std::min<std::size_t>(bytes[field.at], field.capacity);
  return {reinterpret_cast<const char*>(bytes + field.at + 1), length};
}

std::string_view CallerName(const CallRecord& call) { return FieldText(call.data(), CallRecord::callerName); }

bool Shown(const CallRecord& call, const ListFilter& filter) {
  const std::string_view name = CallerName(call);
  if (name == filter.excludedName) return false;
  const ListOptionsState& options = filter.options;
  if (std::find(options.hiddenNames.begin(), options.hiddenNames.end(), name) != options.hiddenNames.end()) {
    return false;
  }
  if (options.hiddenLevels.empty()) return true;
  const auto security = filter.securityOf.find(std::string(name));
  // A caller without a table entry has no known level and stays shown.
  return security == filter.securityOf.end() || std::find(options.hiddenLevels.begin(), options.hiddenLevels.end(),
                                                          security->second) == options.hiddenLevels.end();
}

// Calls [from, end) of the source a piece at a time, each with its index.
template <typename EachCall>
void ForEachCall(const CallSource& source, std::uint32_t from, std::uint32_t end, EachCall eachCall) {
  // The subtraction is unsigned, so from is first cut to end: from 10 and end 4 give 0, not a huge
  // count, and the lower bound makes that 1.
  std::vector<CallRecord> records(std::clamp<std::size_t>(end - std::min(from, end), 1, kRecordsPerPiece));
  input::EndRequestPoll endRequests;
  for (std::uint32_t at = from; at < end;) {
    const std::size_t wanted = std::min<std::size_t>(records.size(), end - at);
    const std::size_t read = source(at, std::span<CallRecord>(records.data(), wanted));
    // A source may give fewer records than wanted, and the next piece goes on after those; one
    // that gives none would hold the loop here for ever.
    if (read == 0) break;
    for (std::size_t i = 0; i < read; ++i) {
      if (!eachCall(at + static_cast<std::uint32_t>(i), records[i])) return;
    }
    at += static_cast<std::uint32_t>(read);
    endRequests.Count(read);
  }
}

// Makes lines of the shown calls in log order: each call a line, or a caller's calls in a row
// one line when repeats are collapsed.
class LineMaker {
 public:
  explicit LineMaker(bool collapse) : collapse_(collapse) {}

  // A shown call; gives the line it finishes, when it begins a new one.
  std::optional<ListedLine> Add(std::uint32_t index, const CallRecord& call) {
    const bool firstTime = call.get(CallRecord::callCount) == 1;
    // Hidden calls never reach Add, so they do not break a row: a caller's call 3, a hidden call 4
    // and the caller's call 5 make one line with first 3, last 5 and calls 2.
    if (collapse_ && open_ && CallerName(call) == name_) {
      open_->last = index;
      ++open_->calls;
      open_->firstTime = open_->firstTime || firstTime;
      return std::nullopt;
    }
    std::optional<ListedLine> finished = open_;
    open_ = ListedLine{index, index, 1, firstTime};
    // A copy, because the record lies in ForEachCall's buffer, which the next piece overwrites.
    name_ = CallerName(call);
    return finished;
  }
  // Add hands out a line only when the next one begins, so the last line has to be fetched here. A
  // second call gives nothing.
  std::optional<ListedLine> Finish() { return std::exchange(open_, std::nullopt); }

 private:
  bool collapse_;
  std::optional<ListedLine> open_;
  std::string name_;
};

void CountShownCall(const CallRecord& call, const ListOptionsState& options, ListSelection& selection) {
  CallStatsState& stats = selection.stats;
  ++stats.callsToday;
  if (call.get(CallRecord::attributes) == 0) {
    stats.totalMinutes +=
        CallMinutes(FieldText(call.data(), CallRecord::logOn), FieldText(call.data(), CallRecord::logOff));
  }
  const std::uint16_t speed = call.get(CallRecord::speed);
  if (speed == 0 && !options.noSpeedLabel.empty()) {
    ++selection.noSpeedCount;
  } else {
    ++stats.speedCount[SpeedClassOf(speed)];
  }
}

void FinishStatistics(const ListOptionsState& options, ListSelection& selection) {
  FinishCallStats(selection.stats);
  if (options.noSpeedLabel.empty()) return;
  // The calls without a speed are a class of their own, so every share is of all the calls.
  const std::int32_t total = selection.stats.callsToday;
  for (std::size_t i = 0; i < kSpeedClasses; ++i) {
    selection.stats.speedPercent[i] = SpeedPercent(selection.stats.speedCount[i], total);
  }
  selection.noSpeedPercent = SpeedPercent(selection.noSpeedCount, total);
}

}  // namespace

// Characters 0 and 1 are the hours, 3 and 4 the minutes: 23:45 gives 60 * 23 + 45 = 1425. A part
// past the end of the text counts as 0.
std::int32_t ClockMinutes(std::string_view hhmm) {
  const auto part = [&](std::size_t from) { return from < hhmm.size() ? ControlNumber(hhmm.substr(from, 2)) : 0; };
  return 60 * part(0) + part(3);
}

// Must see every record in log order, hidden ones too, or a midnight is missed. lastOff_ starts at
// -1, so the first record passes nothing, and equal times stay in one day. A log-off of 23:50
// (1430), then 00:10 (10) at index 7, sets first_ to 7.
void TodaysCalls::See(std::uint32_t index, std::string_view logOff) {
  const std::int32_t off = ClockMinutes(logOff);
  passed_ = lastOff_ >= 0 && off < lastOff_;
  if (passed_) first_ = index;
  lastOff_ = off;
}

// With the newest log-off at 20:00 (1200) and now at 08:00 (480), that call cannot be today's, so
// size is returned and the range is empty.
std::uint32_t TodaysCalls::First(std::int32_t nowMinutes, std::uint32_t size) const {
  return lastOff_ > nowMinutes ? size : first_;
}

std::uint32_t DatedTodayStart(const std::vector<std::int32_t>& days, std::int32_t today, std::uint32_t size) {
  // Walks back from the newest call to the first one of another day. With size 5, days 10, 11, 11
  // and today 11, records 4 and 3 have no day, 2 and 1 match, and 0 stops it, giving 1.
  std::uint32_t first = size;
  while (first > 0 && (first - 1 >= days.size() || days[first - 1] == today)) --first;
  return first;
}

ListSelection SelectCalls(const CallSource& source, std::uint32_t size, const ListFilter& filter,
                          const ListClock& clock) {
  const ListOptionsState& options = filter.options;
  ListSelection selection;
  selection.end = size;

  // First pass: where today begins, and how many calls are shown from there and in all.
  const bool dated = !clock.callDays.empty();
  const std::uint32_t datedStart = dated ? DatedTodayStart(clock.callDays, clock.today, size) : 0;
  TodaysCalls today;
  std::uint32_t shownInAll = 0, shownToday = 0;
  ForEachCall(source, 0, size, [&](std::uint32_t index, const CallRecord& call) {
    today.See(index, FieldText(call.data(), CallRecord::logOff));
    // Set back before the record itself is counted, because the call that passed midnight already
    // belongs to the new day.
    if (!dated && today.Passed()) shownToday = 0;
    if (Shown(call, filter)) {
      ++shownInAll;
      if (!dated || index >= datedStart) ++shownToday;
    }
    return true;
  });
  std::uint32_t shown = shownInAll;
  if (options.todayOnly) {
    selection.start = dated ? datedStart : today.First(clock.nowMinutes, size);
    // When the newest call is from before today, shownToday still holds the calls since the log's
    // last midnight, so it must be dropped.
    shown = selection.start == size ? 0 : shownToday;
  }
  std::uint32_t skip = 0;
  if (options.lastCalls > 0 && shown > static_cast<std::uint32_t>(options.lastCalls)) {
    skip = shown - static_cast<std::uint32_t>(options.lastCalls);
  }

  // Second pass: the calls from the first one kept on make the lines and the statistics; the
  // hidden ones among them still count as first-time callers, as the excluded name's do.
  LineMaker lines(options.collapseRepeats);
  bool kept = skip == 0;
  const auto addLine = [&](const std::optional<ListedLine>& line) {
    if (!line) return;
    if (selection.lineCount % kLinesPerPage == 0) selection.pageStarts.push_back(line->first);
    ++selection.lineCount;
  };
  ForEachCall(source, selection.start, size, [&](std::uint32_t index, const CallRecord& call) {
    const bool isShown = Shown(call, filter);
    if (!kept) {
      // Hidden calls leave skip alone, as the test stops before the decrement. With skip 2, the
      // second shown call brings it to 0 and is itself left out: start becomes the record after
      // it.
      if (!isShown || --skip > 0) return true;
      kept = true;
      selection.start = index + 1;
      return true;
    }
    if (call.get(CallRecord::callCount) == 1) ++selection.stats.newCallers;
    if (isShown) {
      CountShownCall(call, options, selection);
      addLine(lines.Add(index, call));
    }
    return true;
  });
  addLine(lines.Finish());
  FinishStatistics(options, selection);
  return selection;
}

std::vector<ListedLine> PageLines(const CallSource& source, const ListSelection& selection, const ListFilter& filter,
                                  std::int32_t pageIndex) {
  std::vector<ListedLine> page;
  if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= selection.pageStarts.size()) return page;
  // A page starts on the first call of a line, so a fresh LineMaker forms the same lines as the
  // selection did.
  LineMaker lines(filter.options.collapseRepeats);
  ForEachCall(source, selection.pageStarts[static_cast<std::size_t>(pageIndex)], selection.end,
              [&](std::uint32_t index, const CallRecord& call) {
                if (!Shown(call, filter)) return true;
                if (std::optional<ListedLine> line = lines.Add(index, call)) page.push_back(*line);
                return page.size() < kLinesPerPage;
              });
  // The twelfth line comes out only when the thirteenth begins, so on a full page the open line is
  // the next page's. On a short page the log ran out and the open line belongs here.
  if (page.size() < kLinesPerPage) {
    if (std::optional<ListedLine> line = lines.Finish()) page.push_back(*line);
  }
  return page;
}

namespace {

CallSource LogSource() {
  return [](std::uint32_t first, std::span<CallRecord> buffer) {
    return dos::OrRunError(CallLog.LogFile.ReadAt(buffer.data(), buffer.size(), first));
  };
}

SecurityByName TableSecurities() {
  SecurityByName securities;
  OpenCallerTable();
  ForEachTableEntry([&](const CallerEntry& entry) {
    // The first entry of a name wins, as in the list's look-up.
    securities.try_emplace(std::string(FieldText(entry.data(), CallerEntry::name)), entry.get(CallerEntry::security));
    return true;
  });
  return securities;
}

// Now, and the calls' days where tolven-record keeps them beside the log (read only when
// today's calls are asked for).
ListClock ClockOfTheList() {
  const platform::LocalDateTime now = platform::Now();
  ListClock clock;
  clock.nowMinutes = 60 * now.hour + now.minute;
  clock.today = static_cast<std::int32_t>(
      std::chrono::sys_days{std::chrono::year{now.year} / now.month / now.day}.time_since_epoch().count());
  const util::Text dates = util::Concat(state::Config.BbsSystemDir, "LASTCALL.DTS");
  if (!ListOptions.todayOnly || !dos::FindFirst(dates)) return clock;
  dos::TextFile file;
  if (file.OpenRead(dates) != dos::Error::Ok) return clock;
  input::EndRequestPoll endRequests;
  std::string line;
  while (!file.Eof()) {
    if (file.ReadLine(line, 12) != dos::Error::Ok) break;
    std::int32_t day = clock.today;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), day);
    // A line that is not a number all through, such as 123x or an empty one, counts as today and
    // is kept: dropping it would shift the days of the later calls against their records.
    if (error != std::errc{} || end != line.data() + line.size()) day = clock.today;
    clock.callDays.push_back(day);
    endRequests.Count(1);
  }
  static_cast<void>(file.Close());
  return clock;
}

// The list line of a listed line: its newest call, with the log-on time of the first of the
// calls in a row and their number after the name.
std::string LineText(const ListedLine& line, const CallRecord& first, const CallRecord& last,
                     const std::unordered_map<std::string, CallerEntry>& entries) {
  const auto entry = entries.find(std::string(CallerName(last)));
  ShownCaller shown = ShowCallerAs(last, entry == entries.end() ? nullptr : &entry->second, ControlSettings);
  // Set for the whole row, even when the newest call, whose other details are shown, was not the
  // caller's first.
  if (line.firstTime) shown.label = "NEW";
  if (line.calls > 1)
    shown.name = util::Concat(shown.name, " (", util::NumText(static_cast<std::int32_t>(line.calls)), ")");
  CallRecord call = last;
  call.set(CallRecord::logOn, FieldText(first.data(), CallRecord::logOn));
  const bool noSpeed = call.get(CallRecord::speed) == 0 && !ListOptions.noSpeedLabel.empty();
  return ListLineText(call, shown, ControlSettings, noSpeed ? ListOptions.noSpeedLabel.view() : std::string_view{});
}

}  // namespace

void SelectListedCalls() {
  dos::File& log = CallLog.LogFile;
  if (!log.IsOpen()) dos::RunError(dos::Error::FileNotOpen);
  const SecurityByName securities = ListOptions.hiddenLevels.empty() ? SecurityByName{} : TableSecurities();
  const std::uint32_t size = dos::OrRunError(log.Size());
  // The filter refers to the options and to securities without owning them, so securities must be
  // a local that outlives the selection.
  const ListFilter filter{ControlSettings.excludedName, ListOptions, securities};
  ListedCalls = SelectCalls(LogSource(), size, filter, ClockOfTheList());
  CallStats = ListedCalls.stats;
  // As the plain scan leaves it: the end of the run looks at the record read last.
  if (size > 0) dos::OrRunError(log.ReadAt(&CallLog.Record, 1, size - 1));
  dos::OrRunError(log.Seek(0));
}

std::int32_t ListedPageCount() {
  const std::uint32_t lines = static_cast<std::uint32_t>(kLinesPerPage);
  // Rounds up: 25 lines give (25 + 11) / 12 = 3 pages; 0 lines give 0, raised to 1 for the page
  // with the no-calls line.
  return static_cast<std::int32_t>(std::max<std::uint32_t>(1, (ListedCalls.lineCount + lines - 1) / lines));
}

void WriteListedLines(std::int32_t pageIndex) {
  const SecurityByName securities = ListOptions.hiddenLevels.empty() ? SecurityByName{} : TableSecurities();
  const ListFilter filter{ControlSettings.excludedName, ListOptions, securities};
  const std::vector<ListedLine> page = PageLines(LogSource(), ListedCalls, filter, pageIndex);
  std::vector<std::pair<CallRecord, CallRecord>> calls(page.size());
  for (std::size_t i = 0; i < page.size(); ++i) {
    dos::OrRunError(CallLog.LogFile.ReadAt(&calls[i].first, 1, page[i].first));
    dos::OrRunError(CallLog.LogFile.ReadAt(&calls[i].second, 1, page[i].last));
  }

  // The page's callers looked up in one pass over the table, opened afresh for every page so
  // that a table another node rebuilt is seen.
  std::unordered_map<std::string, CallerEntry> entries;
  if (!page.empty()) {
    std::unordered_map<std::string, bool> wanted;
    for (const auto& call : calls) wanted.try_emplace(std::string(CallerName(call.second)), false);
    std::size_t missing = wanted.size();
    OpenCallerTable();
    ForEachTableEntry([&](const CallerEntry& entry) {
      const auto name = wanted.find(std::string(FieldText(entry.data(), CallerEntry::name)));
      // Only the first entry of a name is taken; counting a second one would bring missing to 0
      // and end the scan too early.
      if (name != wanted.end() && !name->second) {
        name->second = true;
        entries.emplace(name->first, entry);
        --missing;
      }
      return missing > 0;
    });
  }

  int lineCounter = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    CallLog.Record = calls[i].second;
    ++lineCounter;
    output::MoveCursor(1, kFirstListRow - 1 + lineCounter);
    output::WriteLn(LineText(page[i], calls[i].first, calls[i].second, entries));
  }
  // With 25 lines, page 1 reaches 24 and is not the last, page 2 reaches 36 and is. With no lines,
  // page 0 is at once the last.
  if (std::int64_t{pageIndex + 1} * std::int64_t{kLinesPerPage} >= std::int64_t{ListedCalls.lineCount}) {
    List.endOfLog = true;
  }
  if (lineCounter == 0) WriteNoCallsLine();
}

std::string NoSpeedStatisticsItem(const std::string& normal, const std::string& highlight) {
  if (ListOptions.noSpeedLabel.empty()) return {};
  return normal + "\x1b[12;5HCalls at " + InertText(ListOptions.noSpeedLabel) + " : " + highlight +
         std::to_string(ListedCalls.noSpeedCount) + normal + " (" + highlight +
         std::to_string(ListedCalls.noSpeedPercent) + normal + " %)";
}

}  // namespace tolven::door
