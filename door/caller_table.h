// The caller table TOLVEN.DAT beside the program (76-byte entries: name, handle, security
// level, in the order of the BBS user file) and the lines of one list page, which look their
// callers up in it for the handle and the label of the security level.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/control_file.h"
#include "door/door_states.h"
#include "door/records.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/input/keys.h"
#include "util/pstring.h"

namespace tolven::door {

inline constexpr std::size_t kLinesPerPage = 12;
inline constexpr int kFirstListRow = 9;  // the first line's row, with a headline above

// A call of a page and, once the table has been searched, its caller's entry.
struct PageLine {
  CallRecord call;
  std::optional<CallerEntry> entry;
};

// The shown calls of a page (at most 12, the excluded caller's left out), where reading them
// left the log, and the log's size then.
struct PageCalls {
  std::vector<PageLine> lines;
  std::uint32_t next = 0;
  std::uint32_t logSize = 0;
  std::optional<CallRecord> lastRead;  // the log record read last, excluded or not
};

struct CallerTableState {
  platform::dos::File TableFile;       // open for reading while the list runs
  CallerEntry Entry;                   // the entry read last
  std::optional<PageCalls> FirstPage;  // read and looked up while the log was counted
};
extern util::ModuleState<CallerTableState, &kDoorStates> CallerTable;

// Text that callers wrote (names, handles, cities, times) made inert for the output device:
// backticks doubled, so that one shows, and control bytes (below 20h, and 7Fh) left out, so
// that no inline, ANSI or AVATAR code can act.
std::string InertText(std::string_view text);

// The label of a security level: the last slot whose level equals it, cut to 8 characters.
util::PString<8> LabelFor(std::int32_t security, const ControlSettingsState& settings);

// What one list line shows of a call: the name or handle and the label. `entry` is the
// caller's table entry, or null when the caller is not in the table.
struct ShownCaller {
  util::Text name;
  util::PString<8> label;
};
ShownCaller ShowCallerAs(const CallRecord& call, const CallerEntry* entry, const ControlSettingsState& settings);

// The text of one list line from its first colour to its line end, placed with column codes.
// `speedText`, when given, stands in the speed column in place of the call's speed.
std::string ListLineText(const CallRecord& call, const ShownCaller& shown, const ControlSettingsState& settings,
                         std::string_view speedText = {});

// Builds TOLVEN.DAT afresh from the user file (into a temporary file renamed over the old
// one, so that another node never reads half a table) and leaves it open at its first entry.
// A user file that cannot be opened ends the program through FatalNotFound.
void BuildCallerTable();
// Reads the first page's calls and finds their callers in TOLVEN.DAT, building it first when
// it cannot be opened (and finding them as it is made): work that can be done while other
// threads count the log. The first page shown then takes these lines.
void PrepareFirstPage();
// TOLVEN.DAT in the program directory; it is rebuilt through a temporary file beside it.
util::Text CallerTablePath();
// Opens TOLVEN.DAT afresh (so that a table another node rebuilt is seen), building it first
// when it cannot be opened.
void OpenCallerTable();

// Gives `eachEntry` the entries of the open caller table in file order until it returns false.
inline constexpr std::size_t kTableEntriesPerRead = 1024;
template <typename EachEntry>
void ForEachTableEntry(EachEntry eachEntry) {
  platform::dos::File& table = CallerTable.TableFile;
  platform::dos::OrRunError(table.Seek(0));
  // No larger than the table: a small board's look-up touches no memory it does not fill.
  std::vector<CallerEntry> entries(
      std::clamp<std::size_t>(platform::dos::OrRunError(table.Size()), 1, kTableEntriesPerRead));
  input::EndRequestPoll endRequests;
  for (;;) {
    const std::size_t read = platform::dos::OrRunError(table.Read(entries.data(), entries.size()));
    if (read == 0) return;
    CallerTable.Entry = entries[read - 1];
    endRequests.Count(read);
    for (std::size_t i = 0; i < read; ++i) {
      if (!eachEntry(entries[i])) return;
    }
  }
}

// The line of a page without calls, at the cursor.
void WriteNoCallsLine();

// Writes the lines of page `pageIndex` (12 records of the log a page, the excluded caller's
// left out, rows 9 to 20) or the no-calls line; sets endOfLog when the log is used up.
void WriteListLines(std::int32_t pageIndex);

}  // namespace tolven::door
