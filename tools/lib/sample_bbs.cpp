/*
 * Fills a directory with the files of an invented bulletin board: configuration, language texts,
 * call log, user file, who-is-online list, drop files and a door's control file. WriteSampleBbs
 * checks the options, works out the directory's Linux and DOS forms once and hands them to the
 * writers as a Layout. The tables kUsers and kCalls feed several of these files, and the row
 * position in kUsers ties them together. Caller values from the options replace the table's only
 * for the sysop's own call.
 */
#include "tools/lib/sample_bbs.h"

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <vector>

#include "door/records.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_records.h"
#include "runtime/state/exit_info.h"
#include "runtime/texts/default_texts.h"
#include "tools/lib/bbs_writer.h"

namespace tolven::tools {
namespace {

using state::BbsConfig;
using state::ExitInfo;
using state::UserRecord;

// A row of kUsers, whose position counts: row 0 is the sysop, row k - 1 calls on node k of a
// multi-line board, and the row number is both the place in USERS.BBS and the record number in
// EXITINFO.BBS. Moving rows changes all of these at once.
struct SampleUser {
  const char* name;
  const char* handle;
  const char* city;
  // kUsers has 10, 50, 100, 200 and 255, the same levels that WriteLimits has limits for and
  // WriteControlFile has labels for.
  std::uint16_t security;
  std::int32_t calls;
};

// The sysop first, then the callers; every caller of the call log is among them except the
// one who joined today after the door's caller table was made.
// clang-format off
constexpr SampleUser kUsers[] = {
    {"Erik Tolven", "Sysop", "Tolvsrud", 255, 1843},
    {"Anna Berg", "Annie", "Oslo", 50, 212},
    {"Bjorn Dahl", "Bear", "Bergen", 10, 35},
    {"Carla Mendes", "Tinker", "Lisbon", 100, 488},
    {"David Okafor", "Dox", "Lagos", 50, 97},
    {"Eva Lindqvist", "Evie", "Uppsala", 10, 12},
    {"Frank Miller", "Sparky", "Leeds", 200, 1210},
    {"Greta Vogel", "Birdie", "Hamburg", 50, 301},
    {"Hiro Tanaka", "Ronin", "Osaka", 10, 44},
    {"Ines Navarro", "Nova", "Valencia", 50, 76},
    {"Jan de Vries", "Dutch", "Utrecht", 10, 8},
    {"Karin Holm", "Kay", "Aarhus", 100, 655},
    {"Lars Eriksen", "Viking", "Trondheim", 50, 150},
    {"Maria Rossi", "Rosa", "Torino", 10, 23},
    {"Nils Berglund", "Moose", "Umea", 10, 5},
    {"Olga Petrova", "Cipher", "Tallinn", 100, 420},
    {"Paul Dubois", "Bouquin", "Lyon", 50, 88},
    {"Quinn Harper", "Q", "Dublin", 10, 19},
    {"Rita Kowalski", "Byte", "Gdansk", 50, 133},
    {"Sven Aasen", "Sven", "Stavanger", 10, 61},
    {"Tomas Novak", "Tom", "Brno", 50, 240},
    {"Ulla Hansen", "Ulla", "Odense", 10, 14},
    {"Victor Hugo Lima", "VHL", "Porto", 100, 512},
    {"Wendy Clarke", "Wren", "Bristol", 50, 99},
    {"Xavier Pons", "Xav", "Girona", 10, 31},
    {"Yara Haddad", "Yara", "Beirut", 50, 72},
    {"Zoltan Kiss", "Zed", "Szeged", 10, 40},
    {"Alma Stone", "Pebble", "Cork", 10, 3},
    {"Bruno Keller", "Knocker", "Basel", 50, 164},
    {"Cecilia Ek", "Cee", "Lund", 10, 27},
    {"Dmitri Volkov", "Wolf", "Tver", 100, 377},
    {"Elin Strand", "Shore", "Bodo", 10, 9},
};
// clang-format on

struct SampleCall {
  std::uint8_t line;
  const char* name;
  std::uint16_t speed;
  std::int32_t callCount;  // 1: a first-time caller
  // HH:MM without a date. A logOff earlier than logOn means the call ran past midnight: 23:48 to
  // 00:21 is 33 minutes.
  const char* logOn;
  const char* logOff;
  std::uint8_t attributes = 0;  // non-zero: minutes not counted
};

// Today's calls in the order they ended, the first one begun before midnight.
// clang-format off
constexpr SampleCall kCalls[] = {
    {2, "Frank Miller", 28800, 1210, "23:48", "00:21"},
    {3, "Hiro Tanaka", 14400, 44, "00:40", "01:02"},
    {2, "Olga Petrova", 38400, 420, "01:15", "02:05"},
    {4, "Bjorn Dahl", 2400, 35, "06:10", "06:22"},
    {1, "Anna Berg", 9600, 212, "07:02", "07:30"},
    {3, "Carla Mendes", 16800, 488, "07:45", "08:20"},
    {2, "David Okafor", 19200, 97, "08:05", "08:15"},
    {4, "Eva Lindqvist", 1200, 12, "08:30", "09:01"},
    {1, "Erik Tolven", 0, 1843, "09:10", "09:40"},
    {3, "Greta Vogel", 14400, 301, "09:12", "09:55"},
    {2, "Ines Navarro", 28800, 76, "10:00", "10:12"},
    {4, "Jan de Vries", 2400, 8, "10:20", "10:41"},
    {1, "Karin Holm", 16800, 655, "10:45", "11:30"},
    {3, "Lars Eriksen", 9600, 150, "11:02", "11:09"},
    {2, "Maria Rossi", 14400, 23, "11:40", "12:05"},
    {4, "Nils Berglund", 1200, 5, "12:10", "12:33"},
    {1, "Paul Dubois", 19200, 88, "12:50", "13:20", 1},
    {3, "Quinn Harper", 28800, 19, "13:05", "13:14"},
    {2, "Rita Kowalski", 38400, 133, "13:30", "14:10"},
    {4, "Sven Aasen", 2400, 61, "14:15", "14:22"},
    {1, "Tomas Novak", 14400, 240, "14:40", "15:35"},
    {3, "Hanne Solberg", 9600, 1, "15:00", "15:48"},
    {2, "Ulla Hansen", 16800, 14, "15:50", "16:05"},
    {4, "Victor Hugo Lima", 28800, 512, "16:10", "16:58"},
    {1, "Wendy Clarke", 19200, 99, "17:00", "17:25"},
    {3, "Xavier Pons", 14400, 31, "17:30", "17:42"},
    {2, "Yara Haddad", 2400, 72, "18:05", "18:40"},
    {4, "Zoltan Kiss", 38400, 40, "18:45", "19:00"},
    {1, "Bruno Keller", 28800, 164, "19:10", "19:55"},
    {3, "Dmitri Volkov", 9600, 377, "20:02", "20:30"},
    {2, "Anna Berg", 14400, 213, "20:45", "21:05"},
};
// clang-format on

// Texts of the language file that carry a colour; the others are stored without one. Month
// and day names stay plain, because dates and days are shown inside other texts.
// clang-format off
const std::map<std::uint16_t, std::uint8_t> kTextColours = {
    {37, 12},  {40, 11},  {64, 12},  {65, 12},  {66, 12},  {67, 12},  {68, 14},  {69, 11},
    {71, 11},  {72, 11},  {73, 11},  {98, 14},  {99, 12},  {104, 12}, {105, 11}, {106, 11}, {168, 11}, {169, 14},
    {258, 14}, {298, 14}, {299, 14}, {489, 11},
};
// clang-format on
constexpr std::uint16_t kLanguageTextCount = 653;
// Texts the board has but the runtime has no built-in form of: what the caller reads while
// the sysop is in the DOS shell, and when the sysop is back.
const std::map<std::uint16_t, std::string_view> kBoardTexts = {
    {72, "The sysop has gone to the DOS shell for a moment, please wait..."},
    {73, "The sysop is back, thank you for waiting."},
};

// Returns the row itself, not a copy, because other functions recognise the sysop's call by
// comparing addresses with it.
const SampleUser& Sysop() { return kUsers[0]; }

// Matches the whole real name, case included; handles aren't searched. Null when the name isn't in
// kUsers, so callers must test the result.
const SampleUser* FindUser(std::string_view name) {
  for (const SampleUser& user : kUsers)
    if (name == user.name) return &user;
  return nullptr;
}

std::string CityOf(std::string_view name) {
  const SampleUser* user = FindUser(name);
  return user != nullptr ? user->city : "Hamar";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Who is on which node: the sysop on the single line, or caller k - 1 on node k.
struct NodeCall {
  std::uint8_t node;
  const SampleUser* caller;
};

// With nodes 0 the result is one call, the sysop's on options.node; with 3 it is the sysop on node
// 1, kUsers[1] on node 2 and kUsers[2] on node 3. Relies on CheckOptions having bounded `nodes`,
// as the table is indexed without a test.
std::vector<NodeCall> NodeCalls(const SampleOptions& options) {
  if (options.nodes == 0) return {{options.node, &Sysop()}};
  std::vector<NodeCall> calls;
  for (int n = 1; n <= options.nodes; ++n) calls.push_back({static_cast<std::uint8_t>(n), &kUsers[n - 1]});
  return calls;
}

void CheckOptions(const SampleOptions& options) {
  // NodeCalls takes one row per node, so raising kMaxSampleNodes past the table's length must fail
  // to compile.
  static_assert(kMaxSampleNodes <= static_cast<int>(std::size(kUsers)));
  if (options.nodes < 0 || options.nodes > kMaxSampleNodes)
    throw std::runtime_error("a sample board has 1 to " + std::to_string(kMaxSampleNodes) + " nodes");
  if (options.node == 0) throw std::runtime_error("nodes are numbered from 1");
  if (options.nodes > 0 && options.node != 1)
    throw std::runtime_error("a multi-line sample has a call on every node; a node number is for a single line");
  // Only a remote call needs a port; with baud 0 any comPort passes, since the drop file then says
  // COM0.
  if (options.baud != 0 && (options.comPort < 1 || options.comPort > kMaxSampleComPort))
    throw std::runtime_error("the COM port of a remote call is 1 to " + std::to_string(kMaxSampleComPort));
}

// Two spellings of one board directory: File gives where to write, DosFile what to store inside a
// file. Both just join strings, so the closing separators are required. For "/tmp/bbs/" they turn
// "USERS.BBS" into "/tmp/bbs/USERS.BBS" and "Z:\tmp\bbs\USERS.BBS".
struct Layout {
  std::string linuxDir;  // ends in "/"
  std::string dosDir;    // ends in "\"
  std::string File(std::string_view name) const { return linuxDir + std::string(name); }
  std::string DosFile(std::string_view name) const { return dosDir + std::string(name); }
};

void WriteConfig(const Layout& at, bool multiLine) {
  BbsConfig c;
  c.set(BbsConfig::version, std::uint16_t{0x200});
  c.set(BbsConfig::systemName, kSampleSystemName);
  c.set(BbsConfig::systemPath, at.dosDir);
  // TXT and MSGBASE must match the directories WriteSampleBbs creates, or the stored paths lead
  // nowhere.
  c.set(BbsConfig::textPath, at.DosFile("TXT\\"));
  c.set(BbsConfig::msgBasePath, at.DosFile("MSGBASE\\"));
  c.set(BbsConfig::semaphorePath, at.dosDir);
  c.set(BbsConfig::logFileName, at.DosFile("TOLVEN.LOG"));
  for (int day = 0; day < 7; ++day) {
    c.set(state::PageStart(day), "08:00");
    c.set(state::PageEnd(day), "22:00");
  }
  c.set(BbsConfig::directWrite, true);
  c.set(BbsConfig::snowCheck, false);
  c.set(BbsConfig::allowTextCommands, false);
  c.set(BbsConfig::statusFore, std::uint8_t{0});
  c.set(BbsConfig::statusBack, 7);
  c.set(BbsConfig::windowFore, 15);
  c.set(BbsConfig::windowBack, 4);
  c.set(BbsConfig::multiLine, multiLine);
  c.set(BbsConfig::logStyle, 0);
  c.set(BbsConfig::shellHook, false);
  WriteRecords(at.File("CONFIG.RA"), std::vector{c});
}

void WriteModem(const Layout& at) {
  state::ModemConfig m;
  m.set(state::ModemConfig::sendBreak, false);
  m.set(state::ModemConfig::errorFreeSuffix, "ARQ");
  WriteRecords(at.File("MODEM.RA"), std::vector{m});
}

void WriteLimits(const Layout& at) {
  struct Limit {
    std::uint16_t level, dailyMinutes, downloadKB;
  };
  constexpr Limit kLimits[] = {{10, 30, 200}, {50, 60, 1000}, {100, 90, 3000}, {200, 120, 8000}, {255, 999, 65000}};
  std::vector<state::LimitsEntry> entries;
  for (const Limit& limit : kLimits) {
    state::LimitsEntry e;
    e.set(state::LimitsEntry::limitLevel, limit.level);
    e.set(state::LimitsEntry::dailyMinutes, limit.dailyMinutes);
    // Slower lines get a smaller share; local calls and other speeds the full limit.
    constexpr std::uint16_t kSpeeds[] = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200, 38400, 0};
    for (std::uint16_t speed : kSpeeds) {
      // Speed 0 is tested first, or a local call would fall into the lowest share. With 1000 KB,
      // 2400 gives 250, 9600 to 19200 give 750, and 38400 or 0 the full 1000.
      const std::uint32_t share = speed == 0 || speed > 19200 ? 100 : speed >= 9600 ? 75 : 25;
      // The product is formed in 32 bits, as 65000 * 100 would not fit in 16. The result never
      // exceeds downloadKB, so the narrowing loses nothing.
      e.set(state::DownloadLimitFor(speed), static_cast<std::uint16_t>(limit.downloadKB * share / 100));
    }
    entries.push_back(e);
  }
  WriteRecords(at.File("LIMITS.RA"), entries);
}

void WriteLanguage(const Layout& at) {
  state::LanguageEntry english;
  english.set(state::LanguageEntry::languageName, "English");
  english.set(state::LanguageEntry::ralFile, at.DosFile("ENGLISH.RAL"));
  english.set(state::LanguageEntry::languageTextPath, at.DosFile("TXT\\"));
  WriteRecords(at.File("LANGUAGE.RA"), std::vector{english});

  std::vector<LanguageText> texts(kLanguageTextCount);
  for (std::uint16_t n = 1; n <= kLanguageTextCount; ++n) {
    const auto colour = kTextColours.find(n);
    const auto board = kBoardTexts.find(n);
    // The board's own wording wins over the built-in text. Text 72, for one, gets its wording from
    // kBoardTexts and colour 11 from kTextColours.
    const std::string_view text = board != kBoardTexts.end() ? board->second : texts::DefaultText(n);
    texts[n - 1] = {colour != kTextColours.end() ? colour->second : std::uint8_t{0}, std::string(text)};
  }
  WriteBytes(at.File("ENGLISH.RAL"), RalFileBytes(texts));
}

// The caller of the sample's own call: the options' values in place of the sysop's.
struct CallerValues {
  std::string name, handle;
  std::uint16_t security;
  std::uint16_t minutesLeft;
};

// Starts from the table row with 60 minutes left and, for the sample's own call, replaces each
// value the options hold, one by one. Giving just a name thus keeps the sysop's handle and
// security. With ownCall false the options aren't looked at.
CallerValues ValuesOf(const SampleUser& u, const SampleOptions& options, bool ownCall) {
  CallerValues values{u.name, u.handle, u.security, 60};
  if (!ownCall) return values;
  if (options.callerName) values.name = *options.callerName;
  if (options.callerAlias) values.handle = *options.callerAlias;
  if (options.callerSecurity) values.security = *options.callerSecurity;
  if (options.minutesLeft) values.minutesLeft = *options.minutesLeft;
  return values;
}

// Fills the user fields that USERS.BBS and the user part of EXITINFO.BBS share. City and call
// count come from the row, not from `values`. The view is passed by value but writes into the
// record it was made from.
void SetUserFields(util::FieldView user, const SampleUser& u, const CallerValues& values,
                   SampleEmulation emulation = SampleEmulation::Ansi) {
  user.set(UserRecord::name, values.name);
  user.set(UserRecord::handle, values.handle);
  user.set(UserRecord::location, u.city);
  user.set(UserRecord::security, values.security);
  user.set(UserRecord::calls, u.calls);
  // ANSI and clear-screen codes; AVATAR; or clear-screen codes alone for a plain terminal.
  user.set(UserRecord::attribute1, emulation == SampleEmulation::Ascii ? 0x02 : 0x08 | 0x02);
  // attribute1 is 0x0A for both ANSI and AVATAR, so this field alone tells the two apart.
  user.set(UserRecord::attribute2, emulation == SampleEmulation::Avatar ? 0x02 : 0x00);
  user.set(UserRecord::language, 1);
  user.set(UserRecord::dateFormat, 4);
  user.set(UserRecord::screenLength, std::uint16_t{24});
  user.set(UserRecord::firstDate, "03-14-94");
  user.set(UserRecord::lastDate, "12-20-95");
  user.set(UserRecord::lastTime, "21:10");
}

// The drop files of a call by `caller` into `dir` (a Linux directory ending in "/").
void WriteDropFiles(const std::string& dir, const SampleUser& caller, const SampleOptions& options) {
  // Compares addresses, so `caller` must refer to a row of kUsers itself. A copy of the sysop's
  // row would be treated as another caller and lose the options' values.
  const CallerValues values = ValuesOf(caller, options, &caller == &Sysop());
  ExitInfo e;
  e.set(ExitInfo::baud, options.baud);
  e.set(ExitInfo::totalCalls, 48213);
  e.set(ExitInfo::lastCaller, kCalls[std::size(kCalls) - 1].name);
  e.set(ExitInfo::timeLeft, values.minutesLeft);
  // The distance from the start of the table gives the zero-based record number, 0 for the sysop
  // and 2 for node 3's caller, in step with the order WriteUsers keeps.
  e.set(ExitInfo::userRecordNo, static_cast<std::int16_t>(&caller - kUsers));
  e.set(ExitInfo::downloadLimit, std::uint16_t{65000});
  e.set(ExitInfo::writtenAt, "21:12");
  e.set(ExitInfo::statusPage, std::uint8_t{1});
  // A view into `e`, so the sets through it, here and further down, must come before the record is
  // written.
  util::FieldView user = e.User();
  SetUserFields(user, caller, values, &caller == &Sysop() ? options.emulation : SampleEmulation::Ansi);
  if (&caller == &Sysop()) {
    user.set(UserRecord::comment, "The sysop himself");
    user.set(UserRecord::voicePhone, "+47 555 01 234");
    user.set(UserRecord::birthDate, "05-17-60");
    user.set(UserRecord::flagsA, 0xFF);
    user.set(UserRecord::sex, 1);
  }
  user.set(UserRecord::minutesToday, std::int16_t{0});
  user.set(UserRecord::protocol, 'Z');
  WriteRecords(dir + "EXITINFO.BBS", std::vector{e});

  // A local call has no serial port and no speed.
  const std::string_view name = values.name;
  const std::size_t blank = name.find(' ');
  const std::string first(name.substr(0, blank));
  // The test for npos is needed: npos + 1 wraps to 0, and a one-word name would appear again as
  // the last name. With more blanks the rest stays together: "A B C" gives "A" and "B C".
  const std::string last(blank == std::string_view::npos ? "" : name.substr(blank + 1));
  // Port 2 at 9600 gives "COM2" and "9600 BAUD,N,8,1".
  const std::string port = options.baud == 0 ? "COM0" : "COM" + std::to_string(options.comPort);
  const std::string speed = std::to_string(options.baud) + " BAUD,N,8,1";
  // Thirteen lines known by their position, so an empty last name still takes its line. The tenth
  // is "0" only for the sample's own call with plain ASCII. The file name is the same for every
  // node, so calls on several nodes need a directory each.
  WriteBytes(dir + "DORINFO1.DEF",
             DosTextLines({std::string(kSampleSystemName), "Erik", "Tolven", port, speed, " 0", UpperAscii(first),
                           UpperAscii(last), caller.city,
                           options.emulation == SampleEmulation::Ascii && &caller == &Sysop() ? "0" : "1",
                           std::to_string(values.security), std::to_string(values.minutesLeft), "-1"}));
}

// The city isn't in kCalls and is looked up by name, so a name misspelt there would quietly get
// the fallback city of CityOf.
void WriteCallLog(const Layout& at) {
  std::vector<door::CallRecord> records;
  for (const SampleCall& call : kCalls) {
    door::CallRecord r;
    r.set(door::CallRecord::line, call.line);
    r.set(door::CallRecord::callerName, call.name);
    r.set(door::CallRecord::city, CityOf(call.name));
    r.set(door::CallRecord::speed, call.speed);
    r.set(door::CallRecord::callCount, call.callCount);
    r.set(door::CallRecord::logOn, call.logOn);
    r.set(door::CallRecord::logOff, call.logOff);
    r.set(door::CallRecord::attributes, call.attributes);
    records.push_back(r);
  }
  WriteRecords(at.File("LASTCALL.BBS"), records);
}

// The user file keeps the table's values even where the options replace the sysop's name or
// security: ValuesOf gets empty options and ownCall false. Records must stay in table order, as
// EXITINFO.BBS refers to them by number.
void WriteUsers(const Layout& at) {
  std::vector<UserRecord> records;
  for (const SampleUser& u : kUsers) {
    UserRecord r;
    SetUserFields(util::FieldView(std::span<std::uint8_t>(r.bytes)), u, ValuesOf(u, {}, false));
    records.push_back(r);
  }
  WriteRecords(at.File("USERS.BBS"), records);
}

// One record per call under way. The own call shows the name and handle from the options, as its
// drop files do, but the city stays the row's. A single line on node 3 gives one record with
// onLine 3.
void WriteUserOn(const Layout& at, const std::vector<NodeCall>& calls, const SampleOptions& options) {
  std::vector<state::UserOnRecord> nodes;
  for (const NodeCall& call : calls) {
    const CallerValues values = ValuesOf(*call.caller, options, call.caller == &Sysop());
    state::UserOnRecord node;
    node.set(state::UserOnRecord::onLine, call.node);
    node.set(state::UserOnRecord::onName, values.name);
    node.set(state::UserOnRecord::onHandle, values.handle);
    node.set(state::UserOnRecord::onCity, call.caller->city);
    nodes.push_back(node);
  }
  WriteRecords(at.File("USERON.BBS"), nodes);
}

// The values carry no keys, so moving a line changes what it sets. The caller left out is the
// sysop's name from kUsers, not one given by the options.
void WriteControlFile(const Layout& at) {
  WriteBytes(at.File("TOLVEN.CTL"), DosTextLines({
                                        "; TOLVEN.CTL - settings of the Tolven last callers door",
                                        "; Lines starting with a semicolon are comments.",
                                        "; The BBS user file:",
                                        at.DosFile("USERS.BBS"),
                                        "; A caller name left out of the list:",
                                        Sysop().name,
                                        "; H shows handles, anything else real names:",
                                        "H",
                                        "; Colours 0-15: text, highlight, lines, labels",
                                        "3",
                                        "11",
                                        "9",
                                        "14",
                                        ";_ Labels for security levels, label_level (at most 19)",
                                        "Visitor_10",
                                        "Member_50",
                                        "Regular_100",
                                        "CoSysop_200",
                                        "Sysop_255",
                                    }));
}

}  // namespace

std::string SampleNodeDir(int n) { return "NODE" + std::to_string(n); }

// Bad options or too long a path throw before anything is created. A failure later on leaves the
// files already written in place.
void WriteSampleBbs(const std::string& linuxDir, const SampleOptions& options) {
  CheckOptions(options);
  // The DOS paths stored in the files start from the root, so a relative directory must be made
  // absolute. lexically_normal drops "." and ".." by text alone, without following symbolic links.
  const std::filesystem::path dir = std::filesystem::absolute(linuxDir).lexically_normal();
  std::string linuxPath = dir.string();
  if (linuxPath.back() != '/') linuxPath.push_back('/');
  // "/tmp/bbs" has become "/tmp/bbs/" here and gives "Z:\tmp\bbs\". The limit below follows from
  // the 11 characters of ENGLISH.RAL: 49 + 11 = 60.
  const Layout at{linuxPath, DosFormPath(linuxPath)};
  // The longest path stored in a 60-character field is the language file's.
  if (at.DosFile("ENGLISH.RAL").size() > 60)
    throw std::runtime_error("the directory " + linuxPath + " is too long for the BBS files' paths (" + at.dosDir +
                             " may have at most 49 characters)");

  // Also creates the board directory itself where it's missing, which the writers rely on.
  // Directories that exist already are no error.
  std::filesystem::create_directories(dir / "TXT");
  std::filesystem::create_directories(dir / "MSGBASE");
  const std::vector<NodeCall> calls = NodeCalls(options);
  WriteConfig(at, options.nodes > 0);
  WriteModem(at);
  WriteLimits(at);
  WriteLanguage(at);
  // A single line has its drop files beside the board's own files; with several nodes, those of
  // node 2 go to NODE2.
  if (options.nodes == 0) {
    WriteDropFiles(at.linuxDir, Sysop(), options);
  } else {
    for (const NodeCall& call : calls) {
      const std::filesystem::path nodeDir = dir / SampleNodeDir(call.node);
      std::filesystem::create_directories(nodeDir);
      WriteDropFiles(nodeDir.string() + "/", *call.caller, options);
    }
  }
  WriteCallLog(at);
  WriteUsers(at);
  WriteUserOn(at, calls, options);
  WriteControlFile(at);
}

}  // namespace tolven::tools
