/*
 * Runs the list's call selection over logs held in memory and checks which calls are shown, how
 * they fall into lines and pages, and what is counted. A test's short Call values become records
 * through Log, Source hands these out a few at a time, and Select runs SelectCalls once and then
 * PageLines for each page start it found. Shown flattens the pages to log indices, so that a case
 * can name its result as a plain list. The log has to outlive a source made over it, because the
 * source keeps only a reference.
 */
#include "door/list_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolven::door {
namespace {

// The defaults describe an ordinary call: a speed with a class of its own and a count above 1, so
// not a first-time caller. A test changes just the values it is about.
struct Call {
  std::string name;
  std::string logOn, logOff;
  std::uint16_t speed = 14400;
  std::int32_t callCount = 5;
};

// A call's place in `calls` becomes its log index, the number that the expected lists and the
// first and last of a line refer to.
std::vector<CallRecord> Log(const std::vector<Call>& calls) {
  std::vector<CallRecord> records;
  for (const Call& c : calls) {
    CallRecord record;
    record.set(CallRecord::line, 1);
    record.set(CallRecord::callerName, c.name);
    record.set(CallRecord::logOn, c.logOn);
    record.set(CallRecord::logOff, c.logOff);
    record.set(CallRecord::speed, c.speed);
    record.set(CallRecord::callCount, c.callCount);
    records.push_back(record);
  }
  return records;
}

// A source over records in memory that hands out at most `piece` records a read, so that the
// selection's pieces meet the log's ends at every place.
CallSource Source(const std::vector<CallRecord>& records, std::size_t piece = 3) {
  // The records are captured by reference, `piece` by value. With six records and pieces of three,
  // reads at 0, 3 and 6 give 3, 3 and 0 records, and a read at 5 gives one. A reader therefore has
  // to go on from the count it got, not from the size of its buffer.
  return [&records, piece](std::uint32_t first, std::span<CallRecord> buffer) {
    std::size_t n = 0;
    while (n < buffer.size() && n < piece && first + n < records.size()) {
      buffer[n] = records[first + n];
      ++n;
    }
    return n;
  };
}

struct Selected {
  ListSelection selection;
  std::vector<std::vector<ListedLine>> pages;
};

// Noon is the default time, and no day is known for any call unless a test gives `callDays`;
// without them today has to be worked out from the log-off times.
Selected Select(const std::vector<CallRecord>& log, const ListOptionsState& options, std::int32_t now = 12 * 60,
                const SecurityByName& securities = {}, std::string_view excluded = "",
                std::vector<std::int32_t> callDays = {}) {
  // Both steps below get the same filter. The page starts were found under it, so reading the
  // pages under another one would give lines that do not belong to these starts.
  const ListFilter filter{excluded, options, securities};
  const ListClock clock{.nowMinutes = now, .today = 20000, .callDays = std::move(callDays)};
  Selected selected{SelectCalls(Source(log), static_cast<std::uint32_t>(log.size()), filter, clock), {}};
  // A selection without page starts yields no pages at all, not one empty page.
  for (std::int32_t page = 0; page < static_cast<std::int32_t>(selected.selection.pageStarts.size()); ++page) {
    selected.pages.push_back(PageLines(Source(log), selected.selection, filter, page));
  }
  return selected;
}

// The log indices of the lines' newest calls, page after page.
std::vector<std::uint32_t> Shown(const Selected& selected) {
  // A collapsed row adds one index, that of its newest call, so the length of the result is the
  // number of lines and not of calls.
  std::vector<std::uint32_t> shown;
  for (const auto& page : selected.pages) {
    for (const ListedLine& line : page) shown.push_back(line.last);
  }
  return shown;
}

// Log-on and log-off are the same time throughout, so the calls last no minutes and the log never
// seems to pass midnight.
std::vector<Call> Calls(const std::vector<std::string>& names, const std::string& at = "10:00") {
  std::vector<Call> calls;
  for (const std::string& name : names) calls.push_back({name, at, at});
  return calls;
}

TEST(TodaysCalls, BeginAfterTheLastTimeTheLogPassedMidnight) {
  struct Case {
    std::vector<std::string> logOffs;
    std::int32_t now;
    std::uint32_t first;
  };
  // A log-off earlier than the one before it marks a midnight. In the second case 00:20 follows
  // 23:50, so today begins at index 2; in the third, 23:00 to 01:00 is the later of two such
  // drops, which gives 3.
  const Case cases[] = {
      {{"08:00", "09:00", "11:00"}, 12 * 60, 0},           // all of today
      {{"22:00", "23:50", "00:20", "09:00"}, 12 * 60, 2},  // yesterday's evening first
      {{"22:00", "00:10", "23:00", "01:00"}, 12 * 60, 3},  // two midnights: the last one counts
      {{"09:00", "09:00", "09:00"}, 12 * 60, 0},           // equal times are one day
      {{"08:00", "13:00"}, 12 * 60, 2},                    // the newest ended later today than now: none
      {{"08:00", "12:00"}, 12 * 60, 0},                    // ... ended this minute: today's
      {{}, 12 * 60, 0},
  };
  for (const Case& c : cases) {
    TodaysCalls today;
    // Calls have to be seen in log order, since each time gets its meaning from the one before.
    for (std::uint32_t i = 0; i < c.logOffs.size(); ++i) today.See(i, c.logOffs[i]);
    // The number of calls doubles as the answer for "none": with 08:00 and 13:00 at noon, the
    // newest call cannot have ended today, and First gives 2, one past the last index.
    EXPECT_EQ(today.First(c.now, static_cast<std::uint32_t>(c.logOffs.size())), c.first) << c.logOffs.size();
  }
}

TEST(ClockMinutes, ReadsHoursAndMinutesAsTheLogWritesThem) {
  EXPECT_EQ(ClockMinutes("00:00"), 0);
  EXPECT_EQ(ClockMinutes("23:59"), 23 * 60 + 59);
  EXPECT_EQ(ClockMinutes(" 9:05"), 9 * 60 + 5);
  // Text without digits counts as 0 and is not reported as an error; a missing minute part, as in
  // "7" below, leaves the full hours, 420 minutes.
  EXPECT_EQ(ClockMinutes("xx:yy"), 0);
  EXPECT_EQ(ClockMinutes("7"), 7 * 60);
  EXPECT_EQ(ClockMinutes(""), 0);
}

TEST(SelectCalls, HidesLevelsAndNamesLikeTheExcludedCaller) {
  std::vector<Call> calls = Calls({"Sysop", "Ann", "Invisible", "Bob", "Erik", "Ann"});
  calls[2].callCount = 1;  // a hidden first-time caller still counts as one
  const std::vector<CallRecord> log = Log(calls);
  ListOptionsState options;
  options.hiddenLevels = {255, 250};
  options.hiddenNames = {"Invisible", "Nobody"};
  const SecurityByName securities = {{"Sysop", 255}, {"Ann", 20}, {"Bob", 250}};

  // Index 0 goes for level 255, 2 for its name, 3 for level 250 and 4 as the excluded caller,
  // which leaves Ann's calls at 1 and 5. Invisible and Erik have no known level, so they are
  // hidden by name alone.
  const Selected selected = Select(log, options, 12 * 60, securities, "Erik");
  EXPECT_EQ(Shown(selected), (std::vector<std::uint32_t>{1, 5}));
  EXPECT_EQ(selected.selection.stats.callsToday, 2);
  EXPECT_EQ(selected.selection.stats.newCallers, 1);
  // Hidden calls stay out of the speed counts as well: the two shown calls are the whole, hence
  // 100 percent.
  EXPECT_EQ(selected.selection.stats.speedCount[3], 2);  // 14400
  EXPECT_EQ(selected.selection.stats.speedPercent[3], 100);
}

TEST(SelectCalls, CollapsesACallersCallsInARowIntoOneLine) {
  std::vector<Call> calls = {{"Ann", "08:00", "08:10"}, {"Ann", "08:20", "08:30"}, {"Sysop", "08:31", "08:32"},
                             {"Ann", "08:40", "08:50"}, {"Bob", "09:00", "09:10"}, {"Ann", "09:20", "09:30"}};
  calls[1].callCount = 1;
  const std::vector<CallRecord> log = Log(calls);
  ListOptionsState options;
  options.collapseRepeats = true;
  options.hiddenNames = {"Sysop"};  // a hidden call between does not break the row

  // Ann's calls 0, 1 and 3 make one line around the hidden call 2. Bob's call 4 is shown and so
  // ends the row, and Ann's call 5 starts a line of her own again.
  const Selected selected = Select(log, options);
  ASSERT_EQ(selected.pages.size(), 1u);
  const std::vector<ListedLine>& lines = selected.pages[0];
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].first, 0u);
  EXPECT_EQ(lines[0].last, 3u);
  EXPECT_EQ(lines[0].calls, 3u);
  // The mark covers the whole row: the call with count 1 is the middle one, neither the first nor
  // the newest.
  EXPECT_TRUE(lines[0].firstTime);
  EXPECT_EQ(lines[1].first, 4u);
  EXPECT_EQ(lines[1].calls, 1u);
  EXPECT_FALSE(lines[1].firstTime);
  EXPECT_EQ(lines[2].first, 5u);
  EXPECT_EQ(selected.selection.lineCount, 3u);
  EXPECT_EQ(selected.selection.stats.callsToday, 5);  // calls, not lines
  // Five shown calls of ten minutes each; the minute of the hidden call is not added.
  EXPECT_EQ(selected.selection.stats.totalMinutes, 50);
}

TEST(SelectCalls, PagesOfTwelveLinesWithRowsAcrossTheirEdges) {
  // 30 callers, the 12th and 13th line each three calls in a row.
  std::vector<std::string> names;
  // Callers 0 to 10 take indices 0 to 10, caller 11 takes 11 to 13, caller 12 takes 14 to 16, and
  // callers 13 to 29 fill 17 to 33. The first page edge thus falls between two rows of three
  // calls.
  for (int i = 0; i < 30; ++i) {
    const int repeats = (i == 11 || i == 12) ? 3 : 1;
    for (int r = 0; r < repeats; ++r) names.push_back("Caller " + std::to_string(i));
  }
  const std::vector<CallRecord> log = Log(Calls(names));
  ListOptionsState options;
  options.collapseRepeats = true;
  const Selected selected = Select(log, options);
  ASSERT_EQ(selected.pages.size(), 3u);
  EXPECT_EQ(selected.selection.lineCount, 30u);
  EXPECT_EQ(selected.pages[0].size(), 12u);
  EXPECT_EQ(selected.pages[1].size(), 12u);
  EXPECT_EQ(selected.pages[2].size(), 6u);
  EXPECT_EQ(selected.pages[0].back().calls, 3u);  // the row at the page's end is whole
  // The second page starts at the first call of its row. A start counted in calls would be 12, in
  // the middle of the row before.
  EXPECT_EQ(selected.pages[1].front().first, 14u);
  EXPECT_EQ(selected.pages[1].front().calls, 3u);
  EXPECT_EQ(selected.pages[2].back().last, 33u);
}

TEST(SelectCalls, TodayOnlyAndTheLastN) {
  const std::vector<CallRecord> log = Log({{"Late", "23:10", "23:40"},
                                           {"Night", "23:50", "00:20"},
                                           {"Ann", "08:00", "08:30", 14400, 1},
                                           {"Sysop", "09:00", "09:10"},
                                           {"Bob", "10:00", "10:30"},
                                           {"Cid", "11:00", "11:05"}});
  const SecurityByName securities = {{"Sysop", 255}};
  struct Case {
    bool today;
    std::int32_t last;
    std::vector<std::uint32_t> shown;
    std::int32_t newCallers;
  };
  // Both options together first keep today's calls and then the newest of these: 1, 2, 4 and 5 are
  // today's, the last three are 2, 4 and 5. A limit of 0 means no limit, and one above the number
  // of shown calls drops nothing.
  const Case cases[] = {
      {true, 0, {1, 2, 4, 5}, 1},  // the call that ended past midnight is today's
      {false, 2, {4, 5}, 0},       // the newest two shown; the hidden sysop call is not among them
      {true, 3, {2, 4, 5}, 1},    {false, 10, {0, 1, 2, 4, 5}, 1}, {false, 0, {0, 1, 2, 4, 5}, 1},
  };
  for (const Case& c : cases) {
    ListOptionsState options;
    options.todayOnly = c.today;
    options.lastCalls = c.last;
    options.hiddenLevels = {255};
    const Selected selected = Select(log, options, 12 * 60, securities);
    EXPECT_EQ(Shown(selected), c.shown) << c.today << " " << c.last;
    // The count follows the selection and not the date: without todayOnly it includes Late, who
    // called before midnight.
    EXPECT_EQ(selected.selection.stats.callsToday, static_cast<std::int32_t>(c.shown.size()));
    EXPECT_EQ(selected.selection.stats.newCallers, c.newCallers) << c.today << " " << c.last;
  }
}

TEST(SelectCalls, TodayByTheDaysTheLogKeeps) {
  // In the order of log-on, as tolven-record appends them, the newest still without a log-off.
  const std::vector<CallRecord> log =
      Log({{"Late", "23:50", "00:20"}, {"Ann", "08:00", "09:30"}, {"Bob", "08:10", "08:20"}, {"Cid", "11:00", ""}});
  ListOptionsState options;
  options.todayOnly = true;
  struct Case {
    std::vector<std::int32_t> days;
    std::vector<std::uint32_t> shown;
  };
  // Going by times alone would mislead here, because 08:20 after 09:30 looks like a midnight. With
  // days it is the log-on day that counts, so Late, who left at 00:20 today, is dropped in the
  // first case.
  const Case cases[] = {
      {{19999, 20000, 20000, 20000}, {1, 2, 3}},
      {{19999, 20000}, {1, 2, 3}},  // calls the file does not cover are today's
      {{19998, 19999, 19999, 19999}, {}},
      {{20000, 20000, 20000, 20000}, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Shown(Select(log, options, 12 * 60, {}, "", c.days)), c.shown) << c.days.size();
  }
  // With no days known every call is today's, so the start is 0. When all three days lie before
  // today, the start is the call count, 3, meaning none.
  EXPECT_EQ(DatedTodayStart({}, 5, 3), 0u);
  EXPECT_EQ(DatedTodayStart({4, 4, 4}, 5, 3), 3u);
}

TEST(SelectCalls, NoCallOfTodayLeavesAnEmptyList) {
  const std::vector<CallRecord> log = Log({{"Ann", "20:00", "20:30"}, {"Bob", "21:00", "21:30"}});
  ListOptionsState options;
  options.todayOnly = true;
  // At 09:00 the newest log-off, 21:30, is still ahead on the clock, so it must be from an earlier
  // day, and the whole log with it.
  const Selected selected = Select(log, options, 9 * 60);
  EXPECT_TRUE(selected.pages.empty());
  EXPECT_EQ(selected.selection.lineCount, 0u);
  EXPECT_EQ(selected.selection.stats.callsToday, 0);
  EXPECT_EQ(selected.selection.stats.totalMinutes, 0);
}

TEST(SelectCalls, CallsWithoutAModemSpeedAreAClassOfTheirOwnWhenLabelled) {
  std::vector<Call> calls = Calls({"A", "B", "C", "D"});
  calls[0].speed = 0;
  calls[1].speed = 0;
  calls[2].speed = 38400;
  calls[3].speed = 2400;
  const std::vector<CallRecord> log = Log(calls);

  ListOptionsState labelled;
  labelled.noSpeedLabel = "Telnet";
  const ListSelection with = Select(log, labelled).selection;
  // Two of four calls have speed 0, hence 50 percent; the class for other speeds keeps only the
  // 38400 call.
  EXPECT_EQ(with.noSpeedCount, 2);
  EXPECT_EQ(with.noSpeedPercent, 50);
  EXPECT_EQ(with.stats.speedCount[kSpeedClasses - 1], 1);  // 38400 stays an other speed
  EXPECT_EQ(with.stats.speedPercent[kSpeedClasses - 1], 25);
  EXPECT_EQ(with.stats.speedPercent[1], 25);

  ListOptionsState unlabelled;
  // Ten is more than the four calls in the log, so this option drops none of them. Without a label
  // the two calls of speed 0 join the 38400 call among the other speeds: 3 of 4, or 75 percent.
  unlabelled.lastCalls = 10;
  const ListSelection without = Select(log, unlabelled).selection;
  EXPECT_EQ(without.noSpeedCount, 0);
  EXPECT_EQ(without.stats.speedCount[kSpeedClasses - 1], 3);
  EXPECT_EQ(without.stats.speedPercent[kSpeedClasses - 1], 75);
}

TEST(ListOptions, AnyIsSetOnlyByAnOption) {
  ListOptionsState options;
  EXPECT_FALSE(options.Any());
  options.lastCalls = 3;
  EXPECT_TRUE(options.Any());
  // Everything is switched off again first, so that the last check rests on the label alone.
  options = {};
  options.noSpeedLabel = "SSH";
  EXPECT_TRUE(options.Any());
}

}  // namespace
}  // namespace tolven::door
