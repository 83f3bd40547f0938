// A scratch BBS for tests: a fresh directory under /tmp (removed again at the end) and writers
// of the BBS files from readable values, so that a test states only the fields it cares about:
//
//   BbsFixture bbs;
//   bbs.WriteConfig([](BbsConfig& c) { c.set(BbsConfig::multiLine, true); });
//   bbs.WriteExitInfo([](ExitInfo& e) { e.set(ExitInfo::timeLeft, 5); });
//   bbs.WriteCallLog({{.line = 2, .name = "Ann Lee", .speed = 14400}});
//
// Files go straight to the Linux paths (this fixture does not use the DOS layer); paths stored
// inside the files, and Dos()/DosPath(), are in DOS form: "Z:\tmp\tolven-bbs-XXXXXX\".
// Names may include subdirectories ("NODE2/EXITINFO.BBS"); MakeDir creates them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "door/records.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_records.h"
#include "runtime/state/exit_info.h"
#include "tools/lib/bbs_writer.h"

namespace tolven::test_support {

using door::CallerEntry;
using door::CallRecord;
using state::BbsConfig;
using state::ExitInfo;
using state::LanguageEntry;
using state::LimitsEntry;
using state::ModemConfig;
using state::UserOnRecord;
using state::UserRecord;
using tools::LanguageText;

// One call of LASTCALL.BBS.
struct LoggedCall {
  int line = 1;
  std::string name{}, city{};
  int speed = 2400;
  int callCount = 10;
  std::string logOn = "10:00", logOff = "10:15";
  int attributes = 0;
};

// One user of USERS.BBS.
struct BoardUser {
  std::string name{}, handle{};
  int security = 10;
  std::string location{};
};

// One entry of LIMITS.RA; downloadKB in the order of the file (300 ... 19200 bps, other, local).
struct SecurityLimit {
  int level = 0;
  int dailyMinutes = 0;
  std::vector<std::uint16_t> downloadKB = {};
};

// One entry of LANGUAGE.RA; ralFile and textPath are stored as given (DOS form).
struct BoardLanguage {
  std::string name{}, ralFile{}, textPath{};
};

// One node of USERON.BBS.
struct OnlineUser {
  int line = 1;
  std::string name{}, handle{}, city{};
  int status = 0;
  std::string statusText{};
};

class BbsFixture {
 public:
  // The caller of the default drop file.
  static constexpr std::string_view kCallerName = "John Smith";

  BbsFixture();
  ~BbsFixture();
  BbsFixture(const BbsFixture&) = delete;
  BbsFixture& operator=(const BbsFixture&) = delete;

  // The directory: Linux form ending in "/", DOS form ending in "\".
  const std::string& Dir() const { return dir_; }
  const std::string& Dos() const { return dosDir_; }
  std::string Path(std::string_view name) const;     // Linux path of a file in the directory
  std::string DosPath(std::string_view name) const;  // its DOS form
  // Creates a subdirectory (and its parents); returns its Linux path ending in "/".
  std::string MakeDir(std::string_view name) const;

  // The default records, changed by `edit`:
  // CONFIG.RA: version 0x200, systemName "Fixture BBS", systemPath the directory, logFileName
  //   "RA.LOG" in it, status line black on light grey, single line, logStyle 0.
  BbsConfig Config(const std::function<void(BbsConfig&)>& edit = {}) const;
  // EXITINFO.BBS: a local call (baud 0) of kCallerName from "Springfield", handle "Johnny",
  //   security 100, ANSI, language 1, date format 1, screen length 24, time left 60,
  //   status page 1.
  static ExitInfo DefaultExitInfo(const std::function<void(ExitInfo&)>& edit = {});

  void WriteConfig(const std::function<void(BbsConfig&)>& edit = {}, std::string_view name = "CONFIG.RA") const;
  void WriteModem(const std::function<void(ModemConfig&)>& edit = {}, std::string_view name = "MODEM.RA") const;
  void WriteExitInfo(const std::function<void(ExitInfo&)>& edit = {}, std::string_view name = "EXITINFO.BBS") const;
  // DORINFO1.DEF of the default caller whose fourth line is "COM" + comPort.
  void WriteDorInfo(int comPort, std::string_view name = "DORINFO1.DEF") const;
  void WriteCallLog(const std::vector<LoggedCall>& calls, std::string_view name = "LASTCALL.BBS") const;
  void WriteUsers(const std::vector<BoardUser>& users, std::string_view name = "USERS.BBS") const;
  void WriteLimits(const std::vector<SecurityLimit>& limits, std::string_view name = "LIMITS.RA") const;
  void WriteLanguage(const std::vector<BoardLanguage>& languages, std::string_view name = "LANGUAGE.RA") const;
  // A language text file; text n (from 1) is texts[n - 1].
  void WriteRal(std::string_view name, const std::vector<LanguageText>& texts) const;
  // A language text file of `count` texts (0: the highest number given); others are empty.
  void WriteRal(std::string_view name, const std::map<std::uint16_t, LanguageText>& texts,
                std::uint16_t count = 0) const;
  void WriteUserOn(const std::vector<OnlineUser>& nodes, std::string_view name = "USERON.BBS") const;
  // TOLVEN.CTL: the lines as given, each ended by CR LF.
  void WriteControlFile(const std::vector<std::string>& lines, std::string_view name = "TOLVEN.CTL") const;
  void WriteText(std::string_view name, std::string_view bytes) const;

  template <typename RecordType>
  void WriteRecords(std::string_view name, const std::vector<RecordType>& records) const {
    tools::WriteRecords(Path(name), records);
  }
  template <typename RecordType>
  std::vector<RecordType> ReadRecords(std::string_view name) const {
    return tools::ReadRecords<RecordType>(Path(name));
  }
  std::string ReadFile(std::string_view name) const;  // throws when the file cannot be read
  bool Exists(std::string_view name) const;

  // A language text file's bytes read back: its number of texts, and text n (from 1) with its
  // attribute and every stored character. Throws std::out_of_range for a bad file or number.
  static std::size_t RalTextCount(std::string_view ral);
  static LanguageText RalText(std::string_view ral, std::uint16_t n);

 private:
  std::string dir_, dosDir_;
};

}  // namespace tolven::test_support
