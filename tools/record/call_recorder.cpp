/*
 * Keeps three files in step when a caller logs on or off: the call log, the dates beside it and
 * the user file. A log-on locks the log first, counts the call in the user file under a second
 * lock, then rewrites the log and its dates before letting the log go. The log's lock therefore
 * also guards the dates, which have none of their own. Records and dates are matched by position
 * alone, so whatever is added or cut in one must be added or cut in the other. A log-off changes
 * one record in place and needs only the log.
 */
#include "tools/record/call_recorder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <thread>
#include <vector>

#include "door/records.h"
#include "platform/dos/dos.h"
#include "runtime/state/user_record.h"
#include "util/text.h"

namespace tolven::tools {
namespace {

namespace dos = platform::dos;
using door::CallRecord;
using state::UserRecord;

// The reason comes from the last file failure, so call this before another file operation can
// replace it.
std::string Failure(std::string_view what) {
  return std::string(what) + ": " + dos::DescribeFailure(dos::LastFileFailure());
}

// Opens the file for reading and writing with all sharing denied, creating it when missing;
// a file another node holds is tried again until kLockWait has passed.
dos::Error OpenExclusive(dos::File& file, const std::string& path, std::uint16_t recordSize) {
  // The deadline is set once, so the time spent in failed tries counts towards kLockWait too.
  const auto until = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    dos::Error error = file.Open(path, dos::kReadWriteExclusive, recordSize);
    if (error == dos::Error::FileNotFound) {
      // A new file is made empty and then opened as any other, under the lock; another node
      // may make it first.
      if (file.CreateNew(path, recordSize) == dos::Error::Ok) static_cast<void>(file.Close());
      // Goes round again only if the file now exists, whoever made it. When it could not be made
      // at all, this ends at once instead of trying until the deadline.
      if (dos::FindFirst(path) && std::chrono::steady_clock::now() < until) continue;
      return dos::Error::FileNotFound;
    }
    // Only a denied open is worth waiting for; success and every other error go straight back. The
    // deadline is tested after a try, so the file is tried at least once.
    if (error != dos::Error::AccessDenied || std::chrono::steady_clock::now() >= until) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The size counts records, so the file must have been opened with the record size of RecordType.
// Look at error before using the result: after a failed read the vector can still hold records
// that did not come from the file. An empty file is no error and gives an empty vector.
template <typename RecordType>
std::vector<RecordType> ReadAll(dos::File& file, dos::Error& error) {
  const dos::Result<std::uint32_t> size = file.Size();
  std::vector<RecordType> records(size.value);
  error = size.error;
  if (error == dos::Error::Ok && !records.empty()) {
    error = file.Seek(0);
    if (error == dos::Error::Ok) error = file.ReadExactly(records.data(), records.size());
  }
  return records;
}

// Overwrites from the start and cuts the file afterwards: when 503 records become 500, the last
// three old ones would otherwise stay behind the new end.
template <typename RecordType>
dos::Error WriteAll(dos::File& file, const std::vector<RecordType>& records) {
  if (const dos::Error error = file.Seek(0); error != dos::Error::Ok) return error;
  if (!records.empty()) {
    if (const dos::Error error = file.Write(records.data(), records.size()); error != dos::Error::Ok) return error;
  }
  return file.Truncate(static_cast<std::uint32_t>(records.size()));
}

// The day number of each call in the log, from LASTCALL.DTS; calls it does not cover (or whose
// line is no number) are today's. No more of the file is read than that many lines can hold.
std::vector<std::int32_t> ReadDays(const std::string& linuxPath, std::size_t calls, std::int32_t today) {
  // The longest line is "-2147483648" with its line end: 11 + 1 bytes.
  constexpr std::size_t kLineBytes = 12;
  std::string text(calls * kLineBytes, '\0');
  std::ifstream in(linuxPath, std::ios::binary);
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A missing or short file gives fewer bytes than asked for. Cutting to what was read keeps the
  // zero filling from being parsed as lines.
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  std::vector<std::int32_t> days;
  std::size_t at = 0;
  while (days.size() < calls && at < text.size()) {
    // A last line without a line end runs to the end of the text.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::int32_t day = today;
    const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, day);
    // The number must fill the whole line: "19990x" would otherwise pass as 19990.
    if (error != std::errc{} || stop != text.data() + end) day = today;
    days.push_back(day);
    at = end + 1;
  }
  days.resize(calls, today);
  return days;
}

// Written to a new file of the process's own (never through a symlink at its name) and moved
// over the old one, so that a reader sees the old dates or the new.
std::string WriteDays(const std::string& systemDir, const std::vector<std::int32_t>& days) {
  std::string text;
  for (const std::int32_t day : days) text += std::to_string(day) + "\n";
  // At most five digits of the process number are used: process 1234567 writes LASTCALL.$34567.
  const std::string temporary = systemDir + "LASTCALL.$" + std::to_string(dos::ProcessNumber() % 100000);
  static_cast<void>(dos::DeleteFile(temporary));  // left by a process of this number that died
  dos::File file;
  if (file.CreateNew(temporary, 1) != dos::Error::Ok) return Failure("the call dates");
  const bool written = file.Write(text.data(), text.size()) == dos::Error::Ok && file.Close() == dos::Error::Ok;
  if (!written || dos::RenameFile(temporary, systemDir + "LASTCALL.DTS") != dos::Error::Ok) {
    // The reason is fetched before the deletion, which could put its own result in its place.
    const std::string failed = Failure("the call dates");
    static_cast<void>(dos::DeleteFile(temporary));
    return failed;
  }
  return {};
}

// The caller's calls so far, counted in the user file: the caller added when new.
std::string CountCall(const std::string& systemDir, const CallOfNode& call, std::int32_t& calls) {
  const std::string path = systemDir + "USERS.BBS";
  dos::File users;
  if (OpenExclusive(users, path, UserRecord::kSize) != dos::Error::Ok) return Failure("the user file");
  dos::Error error = dos::Error::Ok;
  std::vector<UserRecord> records = ReadAll<UserRecord>(users, error);
  if (error != dos::Error::Ok) return Failure("the user file");
  const std::string name = util::AsciiUpper(call.caller.name);
  // Ends at the first record of that name, or at records.size() when there is none, which is also
  // the position where a new record is appended.
  std::size_t index = 0;
  while (index < records.size() && util::AsciiUpper(records[index].get(UserRecord::name).str()) != name) ++index;
  UserRecord record;
  // Starting from the stored record keeps the fields that are not set below.
  if (index < records.size()) record = records[index];
  record.set(UserRecord::name, std::string_view(call.caller.name));
  // An empty alias or location means the drop file gave none, so the stored one stays.
  if (!call.caller.alias.empty()) record.set(UserRecord::handle, std::string_view(call.caller.alias));
  if (!call.caller.location.empty()) record.set(UserRecord::location, std::string_view(call.caller.location));
  record.set(UserRecord::security, call.caller.security);
  // A negative stored count is taken as 0, so the call becomes number 1.
  calls = std::max(record.get(UserRecord::calls), std::int32_t{0}) + 1;
  record.set(UserRecord::calls, calls);
  if (users.Seek(static_cast<std::uint32_t>(index)) != dos::Error::Ok ||
      users.Write(record.data(), 1) != dos::Error::Ok || users.Close() != dos::Error::Ok)
    return Failure("the user file");
  return {};
}

}  // namespace

std::string RecordLogon(const std::string& systemDir, const CallOfNode& call, const LogLimits& limits) {
  const std::string path = systemDir + "LASTCALL.BBS";
  dos::File log;
  // The log is locked before the user file. Keep this order wherever both are held, or two nodes
  // could wait for each other.
  if (OpenExclusive(log, path, CallRecord::kSize) != dos::Error::Ok) return Failure("the call log");
  std::int32_t calls = 0;
  if (std::string failed = CountCall(systemDir, call, calls); !failed.empty()) return failed;

  dos::Error error = dos::Error::Ok;
  std::vector<CallRecord> records = ReadAll<CallRecord>(log, error);
  if (error != dos::Error::Ok) return Failure("the call log");
  // Without a Linux path no dates are read, and every earlier call counts as today's.
  const std::string daysPath = dos::ToLinuxPath(systemDir + "LASTCALL.DTS").value_or("");
  std::vector<std::int32_t> days = ReadDays(daysPath, records.size(), call.dayNumber);

  CallRecord record;
  record.set(CallRecord::line, call.node);
  record.set(CallRecord::callerName, std::string_view(call.caller.name));
  record.set(CallRecord::altName, std::string_view(call.caller.alias));
  record.set(CallRecord::city, std::string_view(call.caller.location));
  record.set(CallRecord::speed, call.caller.speed);
  record.set(CallRecord::callCount, calls);
  record.set(CallRecord::logOn, std::string_view(call.time));
  records.push_back(record);
  days.push_back(call.dayNumber);

  std::size_t drop = 0;
  if (limits.days > 0) {
    // The window includes today: with 7 days and today 20000, the first day kept is 19994. Only
    // calls at the front are dropped, up to the first one inside the window.
    const std::int32_t first = call.dayNumber - static_cast<std::int32_t>(limits.days) + 1;
    while (drop < days.size() && days[drop] < first) ++drop;
  }
  // Applies to what the day limit left, and can only raise drop: of 503 calls with a limit of 500,
  // the first 3 go.
  if (limits.records > 0 && records.size() - drop > limits.records) drop = records.size() - limits.records;
  records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(drop));
  days.erase(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(drop));

  if (WriteAll(log, records) != dos::Error::Ok) return Failure("the call log");
  if (std::string failed = WriteDays(systemDir, days); !failed.empty()) return failed;
  if (log.Close() != dos::Error::Ok) return Failure("the call log");
  return {};
}

std::string RecordLogoff(const std::string& systemDir, const CallOfNode& call) {
  const std::string path = systemDir + "LASTCALL.BBS";
  dos::File log;
  if (OpenExclusive(log, path, CallRecord::kSize) != dos::Error::Ok) return Failure("the call log");
  dos::Error error = dos::Error::Ok;
  std::vector<CallRecord> records = ReadAll<CallRecord>(log, error);
  if (error != dos::Error::Ok) return Failure("the call log");
  const std::string name = util::AsciiUpper(call.caller.name);
  // Searches from the newest call back; the test before the decrement ends the loop at 0 and skips
  // it for an empty log.
  for (std::size_t i = records.size(); i-- > 0;) {
    CallRecord& record = records[i];
    if (record.get(CallRecord::line) != call.node || util::AsciiUpper(record.get(CallRecord::callerName).str()) != name)
      continue;
    // The caller's newest call here is already closed. Stopping keeps a repeated log-off from
    // closing an older call with the wrong time.
    if (!record.get(CallRecord::logOff).empty()) break;
    record.set(CallRecord::logOff, std::string_view(call.time));
    if (log.Seek(static_cast<std::uint32_t>(i)) != dos::Error::Ok || log.Write(record.data(), 1) != dos::Error::Ok)
      return Failure("the call log");
    break;
  }
  // Finding no open call is not a failure: the log stays as it was and the result is empty.
  if (log.Close() != dos::Error::Ok) return Failure("the call log");
  return {};
}

}  // namespace tolven::tools
