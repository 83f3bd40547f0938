/*
 * Finds the caller's record in the BBS's list of users on line, publishes what the caller is
 * doing, and decides whether paging is allowed now. FindNode must come before WriteNodeRecord,
 * because it leaves in Node the index that the later write goes back to. The activity text and the
 * paging state are one-line text files, opened and closed within each call. A file that does not
 * open is passed over, except in WritePagingState, where it is a run error.
 */
#include "runtime/bbsfiles/node_files.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "util/text.h"

namespace tolven::bbsfiles {

util::ModuleState<NodeState> Node;

namespace {

namespace dos = platform::dos;
using state::Door;
using state::Drop;
using state::UserRecord;

constexpr std::size_t kActivityTextLength = 70;
constexpr std::size_t kUserOnRecordsPerRead = 512;

util::Text PageStatPath() { return util::Concat(state::Config.BbsSystemDir, "PageStat.RA"); }

// For node 5 the name is UserDoes.5. The node number is taken at the time of the call, so
// SetActivity and ClearActivity reach the same file only while that number stays the same.
util::Text ActivityPath() { return util::Concat(ActivityDir(), "UserDoes.", util::NumText(Door.NodeNumber)); }

bool IsHexDigit(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }

// The line as a whole number (an optional sign, then decimal digits or "$" and hexadecimal
// digits, blanks around it allowed); nothing when it is not one or does not fit 32 bits.
std::optional<std::int32_t> WholeNumber(std::string_view line) {
  const util::Text trimmed = util::Trim(line);
  std::string_view digits = trimmed;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  const bool hex = !digits.empty() && digits.front() == '$';
  if (hex) digits.remove_prefix(1);
  // A lone sign or a lone "$" ends up here with no digits left, as does an empty line.
  if (digits.empty()) return std::nullopt;
  for (const char ch : digits)
    if (hex ? !IsHexDigit(ch) : (ch < '0' || ch > '9')) return std::nullopt;
  const std::int32_t value = util::TextToNum(trimmed);
  // A zero made from digits that are not all zeros cannot be the number's real value, so the
  // conversion failed. "0" and "000" pass this test and count as 0.
  if (value == 0 && digits.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
  return value;
}

}  // namespace

util::Text UserOnPath() { return util::Concat(state::Config.BbsSystemDir, "UserOn.BBS"); }

util::Text ActivityDir() {
  const util::Text dir = util::DirWithSlash(state::Config.bbsConfig.get(state::BbsConfig::semaphorePath));
  return dir.empty() ? state::Config.BbsSystemDir : dir;
}

void FindNode() {
  dos::File file;
  if (file.Open(UserOnPath(), dos::kReadShared, state::UserOnRecord::kSize) != dos::Error::Ok) return;
  const util::Text callerName = Drop.exitInfo.User().get(UserRecord::name);
  // Read in blocks, and no further once the program has been asked to end (the next poll acts
  // on it), so that a file of any size, however damaged, never holds the start-up.
  std::vector<state::UserOnRecord> records(kUserOnRecordsPerRead);
  // Runs on across the blocks, so it is the record's place in the whole file: the first record of
  // a full second block has index 512.
  std::int32_t index = 0;
  while (!platform::EndRequested()) {
    const dos::Result<std::size_t> read = file.Read(records.data(), records.size());
    // A read error ends the search like the end of the file does, and a match found before it is
    // kept.
    if (!read.Ok() || read.value == 0) break;
    for (std::size_t i = 0; i < read.value; ++i, ++index) {
      const state::UserOnRecord& record = records[i];
      // The length byte first: most records are passed over without taking their name out.
      const std::size_t nameLength =
          std::min<std::size_t>(record.data()[state::UserOnRecord::onName.at], state::UserOnRecord::onName.capacity);
      // The search does not stop at a match, so with two records of the same name the later one
      // decides the node number and the index.
      if (nameLength != callerName.size() || record.get(state::UserOnRecord::onName) != callerName) continue;
      state::SetNodeNumber(record.get(state::UserOnRecord::onLine));
      Node.NodeRecordIndex = index;
      Node.NodeRecord = record;
      Node.NodeRecordFound = true;
    }
  }
  dos::OrRunError(file.Close());
}

void WriteNodeRecord() {
  const auto user = Drop.exitInfo.User();
  Node.NodeRecord.set(state::UserOnRecord::onName, user.get(UserRecord::name));
  Node.NodeRecord.set(state::UserOnRecord::onHandle, user.get(UserRecord::handle));
  Node.NodeRecord.set(state::UserOnRecord::onCity, user.get(UserRecord::location));
  // The name, handle and city above are set in memory either way; only the write to disk depends
  // on a match.
  if (!Node.NodeRecordFound) return;

  dos::File file;
  if (file.Open(UserOnPath(), dos::kReadWriteShared, state::UserOnRecord::kSize) != dos::Error::Ok) return;
  // Seek counts in records because the file was opened with the record size. The whole record is
  // rewritten, so fields not set above go back as FindNode read them.
  dos::OrRunError(file.Seek(static_cast<std::uint32_t>(Node.NodeRecordIndex)));
  dos::OrRunError(file.Write(Node.NodeRecord.data(), 1));
  dos::OrRunError(file.Close());
}

void SetActivity(std::string_view text) {
  // Kept for the sysop's consoles even when the board is not multi-line and no activity file is
  // written.
  Node.Activity = text.substr(0, kActivityTextLength);
  if (!state::Config.bbsConfig.get(state::BbsConfig::multiLine)) return;
  dos::TextFile file;
  // Failures here are dropped: a missing activity file must not end the door run.
  if (file.Create(ActivityPath()) != dos::Error::Ok) return;
  static_cast<void>(file.WriteLine(text.substr(0, kActivityTextLength)));
  static_cast<void>(file.Close());
}

void ClearActivity() { static_cast<void>(dos::DeleteFile(ActivityPath())); }

std::uint8_t ReadPagingState() {
  dos::TextFile file;
  // State 1 stands for no usable answer, both here and for a line that is not a number;
  // PagingAllowed then goes by the hours.
  if (file.OpenRead(PageStatPath()) != dos::Error::Ok) return 1;
  std::string line;
  dos::OrRunError(file.ReadLine(line, 255));
  dos::OrRunError(file.Close());
  const auto number = WholeNumber(line);
  return number ? static_cast<std::uint8_t>(*number) : std::uint8_t{1};
}

void WritePagingState(std::uint8_t n) {
  dos::TextFile file;
  dos::OrRunError(file.Create(PageStatPath()));
  dos::OrRunError(file.WriteLine(util::NumText(n)));
  dos::OrRunError(file.Close());
}

bool PagingAllowed() {
  const int day = platform::Now().dayOfWeek;
  // State 2 refuses and 3 allows at any hour; any other value leaves it to the configured hours of
  // the weekday.
  switch (ReadPagingState()) {
    case 2: return false;
    case 3: return true;
    default: break;
  }
  const util::Text start = state::Config.bbsConfig.get(state::PageStart(day));
  const util::Text end = state::Config.bbsConfig.get(state::PageEnd(day));
  const util::Text now = platform::TimeText(false, false);
  // Both limits are themselves outside the window: with 09:00 to 17:00, paging is refused at 09:00
  // and allowed at 09:01. The comparison is of texts, so it follows the clock only while the times
  // share one fixed-width form.
  if (start < end) return start < now && now < end;
  // The window runs past midnight: with 22:00 to 06:00, 23:00 passes the first test, 05:00 the
  // second, and 12:00 neither.
  return now > start || now < end;
}

}  // namespace tolven::bbsfiles
