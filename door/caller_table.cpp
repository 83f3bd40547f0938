#include "door/caller_table.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>
#include <utility>
#include <vector>

#include "door/call_log.h"
#include "door/closing.h"
#include "door/list_state.h"
#include "platform/dos/halt.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/state/user_record.h"
#include "util/text.h"

namespace tolven::door {

util::ModuleState<CallerTableState, &kDoorStates> CallerTable;

namespace {

namespace dos = platform::dos;
using state::UserRecord;

constexpr std::size_t kUsersPerRead = 128;
constexpr std::size_t kEntriesPerWrite = 4096;
constexpr std::size_t kCallsPerRead = 64;
constexpr std::string_view kNoCallsLine = "               No Calls yet ! You`re the first user today !";

// Each door builds into a temporary file of its own process, so no two doors building at once
// (on two nodes or on one) ever share one.
util::Text TemporaryTablePath() {
  return util::Concat(state::Door.ProgramDir, "TOLVEN.$",
                      util::NumText(static_cast<std::int32_t>(dos::ProcessNumber())));
}

// The temporary file goes again unless the build handed it over as the table, so a build that
// fails (a full disk, a missing user file) leaves nothing behind.
struct TemporaryTable {
  util::Text path = TemporaryTablePath();
  bool handedOver = false;
  ~TemporaryTable() {
    if (!handedOver) static_cast<void>(dos::DeleteFile(path));
  }
};

// The byte at field.at is the length and the text follows it. Capping the length at the capacity
// keeps a damaged length byte from reaching into the next field. The view is valid only as long as
// the record's bytes.
std::string_view FieldText(const std::uint8_t* bytes, util::TextField field) {
  const std::size_t length = std::min<std::size_t>(bytes[field.at], field.capacity);
  return {reinterpret_cast<const char*>(bytes + field.at + 1), length};
}

bool OpenExistingTable() {
  return CallerTable.TableFile.IsOpen() ||
         CallerTable.TableFile.Open(CallerTablePath(), dos::kReadShared, CallerEntry::kSize) == dos::Error::Ok;
}

// Reads the calls of page `pageIndex` that are shown (at most 12) and leaves the log just after
// the last record read.
void ReadPageCalls(std::int32_t pageIndex, PageCalls& page) {
  std::vector<PageLine>& lines = page.lines;
  dos::File& log = CallLog.LogFile;
  if (!log.IsOpen()) dos::RunError(dos::Error::FileNotOpen);
  const std::uint32_t size = dos::OrRunError(log.Size());
  std::uint32_t position =
      static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{kLinesPerPage} * pageIndex, size));
  dos::OrRunError(log.Seek(position));

  std::vector<CallRecord> records(kCallsPerRead);
  const std::string_view excludedName = ControlSettings.excludedName;
  input::EndRequestPoll endRequests;
  while (position < size && lines.size() < kLinesPerPage) {
    const std::size_t read = dos::OrRunError(log.Read(records.data(), records.size()));
    if (read == 0) break;
    endRequests.Count(read);
    std::size_t used = 0;
    while (used < read && lines.size() < kLinesPerPage) {
      const CallRecord& call = records[used++];
      CallLog.Record = call;
      page.lastRead = call;
      if (FieldText(call.data(), CallRecord::callerName) != excludedName) lines.push_back({call, std::nullopt});
    }
    position += static_cast<std::uint32_t>(used);
  }
  dos::OrRunError(log.Seek(position));
  page.next = position;
  page.logSize = size;
}

// The page's lines waiting for their callers' entries. Each line takes the first entry of its
// caller's exact name; a filter on the name's length and last character turns nearly every
// other entry away before any comparison, so a lookup costs little more than reading entries.
class PageLookup {
 public:
  explicit PageLookup(std::vector<PageLine>& lines) : lines_(lines) {
    for (const PageLine& line : lines_) {
      if (!line.entry) {
        keys_.set(Key(FieldText(line.call.data(), CallRecord::callerName)));
        ++missing_;
      }
    }
  }
  bool Done() const { return missing_ == 0; }
  void Offer(const CallerEntry& entry) {
    const std::string_view name = FieldText(entry.data(), CallerEntry::name);
    if (!keys_.test(Key(name))) return;
    for (PageLine& line : lines_) {
      if (!line.entry && FieldText(line.call.data(), CallRecord::callerName) == name) {
        line.entry = entry;
        --missing_;
      }
    }
  }

 private:
  // Names are at most 255 characters (a length byte), so the key is below 256 * 256.
  static std::size_t Key(std::string_view name) {
    return name.empty() ? 0 : (name.size() & 0xFF) << 8 | util::Byte(name.back());
  }
  std::vector<PageLine>& lines_;
  std::bitset<256 * 256> keys_;
  std::size_t missing_ = 0;
};

// One pass over the open table, from its start until every line has its entry.
void LookUpCallers(std::vector<PageLine>& lines) {
  if (lines.empty()) return;
  PageLookup lookup(lines);
  ForEachTableEntry([&lookup](const CallerEntry& entry) {
    lookup.Offer(entry);
    return !lookup.Done();
  });
}

// Builds TOLVEN.DAT (see BuildCallerTable), offering each entry to `lookup`, when given, as it
// is made.
void BuildTable(PageLookup* lookup) {
  static_cast<void>(CallerTable.TableFile.Close());
  TemporaryTable temporary;
  // A file of that name is one an earlier process of the same number left behind.
  static_cast<void>(dos::DeleteFile(temporary.path));
  dos::File table;
  dos::OrRunError(table.CreateNew(temporary.path, CallerEntry::kSize));

  dos::File users;
  if (users.Open(ControlSettings.usersFile, dos::kReadShared, UserRecord::kSize) != dos::Error::Ok) {
    FatalNotFound("USERS.BBS");
  }
  // Users are read a cache-sized piece at a time; entries go out in large writes.
  std::vector<UserRecord> records(kUsersPerRead);
  std::vector<CallerEntry> entries(kEntriesPerWrite);
  std::size_t filled = 0;
  input::EndRequestPoll endRequests;
  for (;;) {
    const std::size_t read = dos::OrRunError(users.Read(records.data(), records.size()));
    if (read == 0) break;
    for (std::size_t i = 0; i < read; ++i) {
      const std::uint8_t* user = records[i].data();
      CallerEntry& entry = entries[filled++];
      entry.clear();
      entry.set(CallerEntry::name, FieldText(user, UserRecord::name));
      entry.set(CallerEntry::handle, FieldText(user, UserRecord::handle));
      entry.set(CallerEntry::security, std::int32_t{records[i].get(UserRecord::security)});
      if (lookup != nullptr) lookup->Offer(entry);
      if (filled == entries.size()) {
        dos::OrRunError(table.Write(entries.data(), filled));
        filled = 0;
      }
    }
    endRequests.Count(read);
  }
  if (filled > 0) dos::OrRunError(table.Write(entries.data(), filled));
  static_cast<void>(users.Close());
  dos::OrRunError(table.Close());
  // Another door that has just put its own table in place wins the race: its table is as good.
  if (const dos::Error renamed = dos::RenameFile(temporary.path, CallerTablePath()); renamed != dos::Error::Ok) {
    if (!dos::FindFirst(CallerTablePath())) dos::OrRunError(renamed);
  } else {
    temporary.handedOver = true;
  }
  dos::OrRunError(CallerTable.TableFile.Open(CallerTablePath(), dos::kReadShared, CallerEntry::kSize));
}

// Opened afresh for every page, so a table that another node rebuilt is seen. A missing table is
// built, and the lines' callers are found while it is made rather than read back after.
void FindCallers(std::vector<PageLine>& lines) {
  static_cast<void>(CallerTable.TableFile.Close());
  if (OpenExistingTable()) {
    LookUpCallers(lines);
    return;
  }
  PageLookup lookup(lines);
  BuildTable(&lookup);
}

// The first page as it was prepared, when it still stands for the log: the log is left where
// reading it left the log, and the record read last is the page's again.
std::optional<PageCalls> TakeFirstPage() {
  std::optional<PageCalls> page = std::exchange(CallerTable.FirstPage, std::nullopt);
  if (!page) return std::nullopt;
  dos::File& log = CallLog.LogFile;
  const std::uint32_t size = dos::OrRunError(log.Size());
  // A page that ended at the log's end would have read the calls added since.
  if (page->next == page->logSize && size != page->logSize) return std::nullopt;
  dos::OrRunError(log.Seek(page->next));
  if (page->lastRead) CallLog.Record = *page->lastRead;
  page->logSize = size;
  return page;
}

}  // namespace

void PrepareFirstPage() {
  PageCalls page;
  ReadPageCalls(0, page);
  FindCallers(page.lines);
  CallerTable.FirstPage = std::move(page);
}

util::Text CallerTablePath() { return util::Concat(state::Door.ProgramDir, "TOLVEN.DAT"); }

// Drops control bytes and doubles the backquote, which starts inline codes such as `X6: in
// ListLineText. Bytes from 80h up are kept.
std::string InertText(std::string_view text) {
  std::string inert;
  inert.reserve(text.size());
  for (const char c : text) {
    const std::uint8_t b = util::Byte(c);
    if (b < 0x20 || b == 0x7F) continue;
    if (c == '`') inert += '`';
    inert += c;
  }
  return inert;
}

// The loop runs through all slots, so the last one with a matching level wins. Labels are cut to 8
// characters.
util::PString<8> LabelFor(std::int32_t security, const ControlSettingsState& settings) {
  util::PString<8> label;
  for (const LabelSlot& slot : settings.LabelTable) {
    if (std::int32_t{slot.level} == security) label = slot.label.substr(0, 8);
  }
  return label;
}

ShownCaller ShowCallerAs(const CallRecord& call, const CallerEntry* entry, const ControlSettingsState& settings) {
  ShownCaller shown{call.get(CallRecord::callerName), {}};
  if (entry != nullptr) {
    if (settings.nameMode == 'H') shown.name = entry->get(CallerEntry::handle);
    shown.label = LabelFor(entry->get(CallerEntry::security), settings);
  }
  // Comes last so that a first call shows NEW in place of the security label, even when the caller
  // has no table entry.
  if (call.get(CallRecord::callCount) == 1) shown.label = "NEW";
  return shown;
}

std::string ListLineText(const CallRecord& call, const ShownCaller& shown, const ControlSettingsState& settings,
                         std::string_view speedText) {
  const std::uint16_t speed = call.get(CallRecord::speed);
  std::string text(settings.colourText[kNormalColour]);
  text += "`X2:";
  text += util::NumText(call.get(CallRecord::line));
  text += "`X6: ";
  text += InertText(shown.name);
  text += "`X28: ";
  text += InertText(call.get(CallRecord::city));
  text += "`X50: ";
  text += InertText(call.get(CallRecord::logOn));
  text += "`X58:";
  text += InertText(call.get(CallRecord::logOff));
  text += "`X65:";
  text += speedText.empty() ? util::NumText(speed == 0 ? 2400 : speed).str() : InertText(speedText);
  text += "`X72:";
  text += settings.colourText[kLabelColour];
  text += shown.label;
  return text;
}

void BuildCallerTable() { BuildTable(nullptr); }

void OpenCallerTable() {
  static_cast<void>(CallerTable.TableFile.Close());
  if (!OpenExistingTable()) BuildCallerTable();
}

void WriteListLines(std::int32_t pageIndex) {
  std::optional<PageCalls> prepared = pageIndex == 0 ? TakeFirstPage() : std::nullopt;
  if (!prepared) {
    prepared.emplace();
    ReadPageCalls(pageIndex, *prepared);
    FindCallers(prepared->lines);
  }
  const PageCalls& page = *prepared;
  const bool recordsLeft = page.next < page.logSize;

  int lineCounter = 0;
  for (const PageLine& line : page.lines) {
    ++lineCounter;
    output::MoveCursor(1, kFirstListRow - 1 + lineCounter);
    const ShownCaller shown = ShowCallerAs(line.call, line.entry ? &*line.entry : nullptr, ControlSettings);
    output::WriteLn(ListLineText(line.call, shown, ControlSettings));
  }
  if (!recordsLeft) List.endOfLog = true;
  if (lineCounter == 0) WriteNoCallsLine();
}

void WriteNoCallsLine() { output::WriteLn(util::Concat(ControlSettings.colourText[kHighlightColour], kNoCallsLine)); }

}  // namespace tolven::door
