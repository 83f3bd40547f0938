/*
 * Builds a scratch directory and fills it with BBS files made from plain values. The record
 * writers start from default or empty records, set fields in them, and hand them to the
 * WriteRecords template, while text and language files go through WriteText. Files are opened by
 * their Linux path, but the paths that Config stores in the configuration record are in DOS form.
 * The directory lives exactly as long as the fixture object, so file names are resolved against it
 * only between construction and destruction. The static functions at the end read language text
 * files back from bytes already in memory.
 */
#include "tests/support/bbs_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tolven::test_support {
namespace {

// Works on its own copy of the record and returns it. An empty function is skipped because calling
// an empty std::function throws, and the writers pass one by default.
template <typename RecordType>
RecordType Edited(RecordType record, const std::function<void(RecordType&)>& edit) {
  if (edit) edit(record);
  return record;
}

// Keeps the low 16 bits, so 65541 becomes 5 and -1 becomes 65535.
std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

// Reads a little-endian word: bytes 34 12 (hex) give 0x1234. Each char goes through uint8_t first,
// since a signed char of 0x80 or more would otherwise spread its sign bit over the high byte.
std::uint16_t WordAt(std::string_view bytes, std::size_t at) {
  if (at + 2 > bytes.size()) throw std::out_of_range("language file too short");
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                                               << 8);
}

// Turns a stored text start into a byte position by dropping one for each full 256. Stored 255
// stays 255, 256 also gives 255, 257 gives 256 and 512 gives 510.
std::size_t RalPosition(std::uint16_t stored) { return stored - stored / 256u; }

}  // namespace

BbsFixture::BbsFixture() {
  // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/tolven-bbs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot create a scratch directory");
  // The ending slash lets Path join names by plain concatenation.
  dir_ = std::string(pattern) + "/";
  dosDir_ = tools::DosFormPath(dir_);
}

BbsFixture::~BbsFixture() {
  // With an error code, remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string BbsFixture::Path(std::string_view name) const { return dir_ + std::string(name); }

std::string BbsFixture::DosPath(std::string_view name) const { return tools::DosFormPath(Path(name)); }

std::string BbsFixture::MakeDir(std::string_view name) const {
  std::filesystem::create_directories(Path(name));
  std::string path = Path(name);
  // A name given as "NODE2/" already ends in a slash and must not get a second one. The path is
  // never empty here, because it starts with the directory.
  if (path.back() != '/') path.push_back('/');
  return path;
}

BbsConfig BbsFixture::Config(const std::function<void(BbsConfig&)>& edit) const {
  BbsConfig c;
  c.set(BbsConfig::version, Word(0x200));
  c.set(BbsConfig::systemName, "Fixture BBS");
  c.set(BbsConfig::systemPath, dosDir_);
  c.set(BbsConfig::logFileName, DosPath("RA.LOG"));
  c.set(BbsConfig::statusFore, 0);
  c.set(BbsConfig::statusBack, 7);
  c.set(BbsConfig::windowFore, 15);
  c.set(BbsConfig::windowBack, 4);
  c.set(BbsConfig::multiLine, false);
  c.set(BbsConfig::logStyle, 0);
  // The edit runs last, so whatever it sets wins over the defaults above.
  return Edited(c, edit);
}

ExitInfo BbsFixture::DefaultExitInfo(const std::function<void(ExitInfo&)>& edit) {
  ExitInfo e;
  e.set(ExitInfo::baud, Word(0));
  e.set(ExitInfo::timeLeft, Word(60));
  e.set(ExitInfo::statusPage, 1);
  // The view writes into the user part of `e`, which is why only `e` has to be returned.
  util::FieldView user = e.User();
  user.set(UserRecord::name, kCallerName);
  user.set(UserRecord::location, "Springfield");
  user.set(UserRecord::handle, "Johnny");
  user.set(UserRecord::security, Word(100));
  user.set(UserRecord::attribute1, 0x08);
  user.set(UserRecord::language, 1);
  user.set(UserRecord::dateFormat, 1);
  user.set(UserRecord::screenLength, Word(24));
  return Edited(e, edit);
}

void BbsFixture::WriteConfig(const std::function<void(BbsConfig&)>& edit, std::string_view name) const {
  WriteRecords(name, std::vector{Config(edit)});
}

void BbsFixture::WriteModem(const std::function<void(ModemConfig&)>& edit, std::string_view name) const {
  WriteRecords(name, std::vector{Edited(ModemConfig{}, edit)});
}

void BbsFixture::WriteExitInfo(const std::function<void(ExitInfo&)>& edit, std::string_view name) const {
  WriteRecords(name, std::vector{DefaultExitInfo(edit)});
}

void BbsFixture::WriteDorInfo(int comPort, std::string_view name) const {
  // Only the port varies. Name, city, security 100 and 60 minutes agree with DefaultExitInfo, so
  // both drop files describe the same caller.
  WriteText(name, tools::DosTextLines({"Fixture BBS", "Sam", "Sysop", "COM" + std::to_string(comPort), "0 BAUD,N,8,1",
                                       " 0", "JOHN", "SMITH", "Springfield", "1", "100", "60", "-1"}));
}

void BbsFixture::WriteCallLog(const std::vector<LoggedCall>& calls, std::string_view name) const {
  std::vector<CallRecord> records;
  for (const LoggedCall& call : calls) {
    CallRecord r;
    // The line is cut to one byte, so 257 would be stored as 1.
    r.set(CallRecord::line, static_cast<std::uint8_t>(call.line));
    r.set(CallRecord::callerName, call.name);
    r.set(CallRecord::city, call.city);
    r.set(CallRecord::speed, Word(call.speed));
    r.set(CallRecord::callCount, call.callCount);
    r.set(CallRecord::logOn, call.logOn);
    r.set(CallRecord::logOff, call.logOff);
    r.set(CallRecord::attributes, static_cast<std::uint8_t>(call.attributes));
    records.push_back(r);
  }
  WriteRecords(name, records);
}

void BbsFixture::WriteUsers(const std::vector<BoardUser>& users, std::string_view name) const {
  std::vector<UserRecord> records;
  for (const BoardUser& user : users) {
    UserRecord r;
    r.set(UserRecord::name, user.name);
    r.set(UserRecord::handle, user.handle);
    r.set(UserRecord::security, Word(user.security));
    r.set(UserRecord::location, user.location);
    records.push_back(r);
  }
  WriteRecords(name, records);
}

void BbsFixture::WriteLimits(const std::vector<SecurityLimit>& limits, std::string_view name) const {
  std::vector<LimitsEntry> records;
  for (const SecurityLimit& limit : limits) {
    // A thirteenth limit would be written past the twelve the entry has room for. A shorter list
    // is fine: the remaining limits keep the value of a new LimitsEntry.
    if (limit.downloadKB.size() > 12) throw std::invalid_argument("a limits entry has twelve download limits");
    LimitsEntry r;
    r.set(LimitsEntry::limitLevel, Word(limit.level));
    r.set(LimitsEntry::dailyMinutes, Word(limit.dailyMinutes));
    // Limits are two bytes each, one after the other, so the third one (i = 2) goes to
    // downloadKBAt + 4.
    for (std::size_t i = 0; i < limit.downloadKB.size(); ++i)
      r.set(util::U16Field{static_cast<std::uint16_t>(LimitsEntry::downloadKBAt + 2 * i)}, limit.downloadKB[i]);
    records.push_back(r);
  }
  WriteRecords(name, records);
}

void BbsFixture::WriteLanguage(const std::vector<BoardLanguage>& languages, std::string_view name) const {
  std::vector<LanguageEntry> records;
  for (const BoardLanguage& language : languages) {
    LanguageEntry r;
    r.set(LanguageEntry::languageName, language.name);
    r.set(LanguageEntry::ralFile, language.ralFile);
    r.set(LanguageEntry::languageTextPath, language.textPath);
    records.push_back(r);
  }
  WriteRecords(name, records);
}

void BbsFixture::WriteRal(std::string_view name, const std::vector<LanguageText>& texts) const {
  WriteText(name, tools::RalFileBytes(texts));
}

void BbsFixture::WriteRal(std::string_view name, const std::map<std::uint16_t, LanguageText>& texts,
                          std::uint16_t count) const {
  WriteText(name, tools::RalFileBytes(texts, count));
}

void BbsFixture::WriteUserOn(const std::vector<OnlineUser>& nodes, std::string_view name) const {
  std::vector<UserOnRecord> records;
  for (const OnlineUser& node : nodes) {
    UserOnRecord r;
    r.set(UserOnRecord::onLine, static_cast<std::uint8_t>(node.line));
    r.set(UserOnRecord::onName, node.name);
    r.set(UserOnRecord::onHandle, node.handle);
    r.set(UserOnRecord::onCity, node.city);
    r.set(UserOnRecord::onStatus, static_cast<std::uint8_t>(node.status));
    r.set(UserOnRecord::onStatusText, node.statusText);
    records.push_back(r);
  }
  WriteRecords(name, records);
}

void BbsFixture::WriteControlFile(const std::vector<std::string>& lines, std::string_view name) const {
  WriteText(name, tools::DosTextLines(lines));
}

void BbsFixture::WriteText(std::string_view name, std::string_view bytes) const {
  tools::WriteBytes(Path(name), bytes);
}

std::string BbsFixture::ReadFile(std::string_view name) const { return tools::ReadBytes(Path(name)); }

std::size_t BbsFixture::RalTextCount(std::string_view ral) { return WordAt(ral, 0); }

// After the count word comes a table of starts, with the start of text n at byte 2n. A text is one
// attribute byte and then its characters, and it runs up to the start of the next text. With count
// 2, starts 6 and 9 and a file of 11 bytes, text 1 has its attribute at 6 and two characters at 7
// and 8.
LanguageText BbsFixture::RalText(std::string_view ral, std::uint16_t n) {
  const std::size_t count = RalTextCount(ral);
  if (n < 1 || n > count) throw std::out_of_range("no such language text");
  const std::size_t start = RalPosition(WordAt(ral, 2u * n));
  // The last text has no following start in the table, so it runs to the end of the file.
  const std::size_t end = n == count ? ral.size() : RalPosition(WordAt(ral, 2u * n + 2));
  // Each text needs at least its attribute byte inside the file. This also keeps `end - start - 1`
  // from wrapping below zero; an attribute with no characters gives an empty text.
  if (start >= ral.size() || end < start + 1 || end > ral.size()) throw std::out_of_range("bad language text start");
  return {static_cast<std::uint8_t>(ral[start]), std::string(ral.substr(start + 1, end - start - 1))};
}

bool BbsFixture::Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

}  // namespace tolven::test_support
