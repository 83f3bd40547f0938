// The list as the sysop's list options shape it: which calls of the log it shows, the lines
// they make, their pages and the statistics of the calls shown. Used in place of the plain
// scan and pages only when an option is set (ListOptions.Any()).
//
// The log is read twice at the start, in pieces, and once more a page at a time; only the
// first record of every page is kept, so a log of any size costs little memory.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "door/call_log.h"
#include "door/door_states.h"
#include "door/list_options.h"
#include "door/records.h"

namespace tolven::door {

// One line of the list: the call at `last` of the log, and with it the calls in a row of the
// same caller before it, from `first` on, when repeats are collapsed.
struct ListedLine {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint32_t calls = 1;
  bool firstTime = false;  // one of the calls was the caller's first
};

// Where today's calls begin in a log of calls in the order they ended: after the last record
// whose log-off time is earlier than the one before it (the log passed midnight there). None
// are today's when the newest ended later in the day than `nowMinutes`.
class TodaysCalls {
 public:
  void See(std::uint32_t index, std::string_view logOff);
  bool Passed() const { return passed_; }  // the record seen last began a new day
  std::uint32_t First(std::int32_t nowMinutes, std::uint32_t size) const;

 private:
  std::uint32_t first_ = 0;
  std::int32_t lastOff_ = -1;
  bool passed_ = false;
};

// Minutes since midnight of an HH:MM time, as the call log writes it.
std::int32_t ClockMinutes(std::string_view hhmm);

// When the list is looked at: the time of day, today's day number (days since 1970-01-01),
// and the day number of each call where the log keeps them (tolven-record's LASTCALL.DTS,
// one a line in the log's order; empty when there is none).
struct ListClock {
  std::int32_t nowMinutes = 0;
  std::int32_t today = 0;
  std::vector<std::int32_t> callDays;
};

// Where today's calls begin in a log whose calls have their day numbers; calls past the end
// of `days` are today's, as tolven-record counts them.
std::uint32_t DatedTodayStart(const std::vector<std::int32_t>& days, std::int32_t today, std::uint32_t size);

// Reads up to buffer.size() records from record `first` on; returns how many it read.
using CallSource = std::function<std::size_t(std::uint32_t first, std::span<CallRecord> buffer)>;
using SecurityByName = std::unordered_map<std::string, std::int32_t>;

// What the options leave of a log: the records [start, end) the list covers, how many shown
// calls at its start fall before the newest N, the lines, where each page begins and the
// statistics of the calls shown.
struct ListSelection {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t skipped = 0;
  std::uint32_t lineCount = 0;
  std::vector<std::uint32_t> pageStarts;  // the record of each page's first line
  CallStatsState stats;
  std::int32_t noSpeedCount = 0;  // calls without a modem speed, when they have a label
  std::int32_t noSpeedPercent = 0;
};

struct ListFilter {
  std::string_view excludedName;  // TOLVEN.CTL's caller, left out as always
  const ListOptionsState& options;
  const SecurityByName& securityOf;  // asked only when levels are hidden
};

// Selects from a log of `size` records. Today's calls are those of today's day number where the
// log keeps the calls' days, else those since the log last passed midnight (TodaysCalls).
ListSelection SelectCalls(const CallSource& source, std::uint32_t size, const ListFilter& filter,
                          const ListClock& clock);
// The lines of page `pageIndex` of a selection, at most twelve.
std::vector<ListedLine> PageLines(const CallSource& source, const ListSelection& selection, const ListFilter& filter,
                                  std::int32_t pageIndex);

extern util::ModuleState<ListSelection, &kDoorStates> ListedCalls;

// Reads the open call log into ListedCalls and CallStats (in place of ScanCallLog) and
// rewinds it.
void SelectListedCalls();

// Pages of twelve listed lines, at least one.
std::int32_t ListedPageCount();

// Writes the listed lines of page `pageIndex` (rows 9 to 20) or the no-calls line; sets
// endOfLog on the last page.
void WriteListedLines(std::int32_t pageIndex);

// The statistics item of the calls without a modem speed (row 12, under the speed classes),
// or nothing when they have no label.
std::string NoSpeedStatisticsItem(const std::string& normal, const std::string& highlight);

}  // namespace tolven::door
