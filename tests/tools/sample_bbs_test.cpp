// The sample BBS of tolven-sample: every file a whole number of its records, read back through
// the record types, and every path inside the files naming what the sample wrote.
#include "tools/lib/sample_bbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/bbs_fixture.h"

namespace tolven::test_support {
namespace {

// The Linux path of a "Z:\..." path.
std::string LinuxPathOf(std::string_view dosPath) {
  // EXPECT records a wrong drive but lets the test go on. The first two characters are then
  // dropped, so Z:\tmp\x gives /tmp/x.
  EXPECT_TRUE(dosPath.starts_with("Z:\\")) << dosPath;
  std::string path(dosPath.substr(2));
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Splits at CR LF and keeps empty lines: "a", CR LF, CR LF gives "a" and "". Text behind the last
// CR LF is not returned but fails the test, so an unfinished last line cannot go unnoticed.
std::vector<std::string> DosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  // After the loop `from` stands just behind the last CR LF, which is the end of the text only
  // when nothing follows.
  EXPECT_EQ(from, text.size()) << "the last line is not ended by CR LF";
  return lines;
}

// Writes the sample with its default options into a new scratch directory before each test, so the
// tests cannot affect one another. The member bbs_ is built before SetUp runs, which is why SetUp
// can already use its directory.
class SampleBbs : public ::testing::Test {
 protected:
  void SetUp() override { tools::WriteSampleBbs(bbs_.Dir()); }

  // Checks the file's size before reading it. A remainder would mean a record cut short or written
  // in another layout. Zero bytes would divide evenly, hence the separate check that the file is
  // not empty.
  template <typename RecordType>
  std::vector<RecordType> Records(std::string_view name) {
    const std::uintmax_t size = std::filesystem::file_size(bbs_.Path(name));
    EXPECT_GT(size, 0u) << name;
    EXPECT_EQ(size % RecordType::kSize, 0u) << name;
    return bbs_.ReadRecords<RecordType>(name);
  }

  BbsFixture bbs_;
};

TEST_F(SampleBbs, ConfigurationPointsIntoTheDirectory) {
  const auto config = Records<BbsConfig>("CONFIG.RA");
  ASSERT_EQ(config.size(), 1u);
  const BbsConfig& c = config[0];
  EXPECT_EQ(c.get(BbsConfig::version), 0x200);
  EXPECT_EQ(c.get(BbsConfig::systemName), tools::kSampleSystemName);
  EXPECT_EQ(c.get(BbsConfig::systemPath), bbs_.Dos());
  EXPECT_FALSE(c.get(BbsConfig::multiLine));
  EXPECT_EQ(c.get(BbsConfig::logStyle), 0);
  // With equal colours the text could not be told from its background.
  EXPECT_NE(c.get(BbsConfig::statusFore), c.get(BbsConfig::statusBack));
  EXPECT_EQ(c.get(BbsConfig::logFileName), bbs_.DosPath("TOLVEN.LOG"));
  // Each stored path must lie inside the BBS directory, end with a backslash as the system path
  // does, and lead to a directory that exists once it is turned back into a Linux path.
  for (auto dir : {BbsConfig::textPath, BbsConfig::msgBasePath, BbsConfig::semaphorePath}) {
    const std::string path(c.get(dir).view());
    EXPECT_TRUE(path.starts_with(bbs_.Dos()) && path.ends_with("\\")) << path;
    EXPECT_TRUE(std::filesystem::is_directory(LinuxPathOf(path))) << path;
  }
  EXPECT_EQ(Records<ModemConfig>("MODEM.RA").size(), 1u);

  const auto limits = Records<LimitsEntry>("LIMITS.RA");
  EXPECT_GE(limits.size(), 3u);
  for (const LimitsEntry& l : limits) EXPECT_GT(l.get(LimitsEntry::dailyMinutes), 0);
}

TEST_F(SampleBbs, LanguageFileHasColouredTextsAndPlainMonthNames) {
  const auto languages = Records<LanguageEntry>("LANGUAGE.RA");
  ASSERT_EQ(languages.size(), 1u);
  EXPECT_EQ(languages[0].get(LanguageEntry::languageName), "English");
  // Reading the file through the path stored in the record, not through a fixed name, proves that
  // the record leads to it.
  const std::string ralPath = LinuxPathOf(languages[0].get(LanguageEntry::ralFile));
  EXPECT_TRUE(std::filesystem::is_directory(LinuxPathOf(languages[0].get(LanguageEntry::languageTextPath))));

  const std::string ral = tools::ReadBytes(ralPath);
  // Asserted because the texts up to number 653 are read below.
  ASSERT_GE(BbsFixture::RalTextCount(ral), 653u);
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    // The months are texts 384 to 395: m = 0 gives 384, "Jan", and m = 11 gives 395, "Dec".
    const LanguageText month = BbsFixture::RalText(ral, static_cast<std::uint16_t>(384 + m));
    EXPECT_EQ(month.text, months[m]);
    // Month names carry attribute 0, in contrast to text 68 below, which must have one of its own.
    EXPECT_EQ(month.attribute, 0);
  }
  const LanguageText more = BbsFixture::RalText(ral, 68);
  EXPECT_EQ(more.text, "YN= Continue? [Yes/no/=]");
  EXPECT_NE(more.attribute, 0);
  EXPECT_EQ(BbsFixture::RalText(ral, 653).text, "Female");
}

TEST_F(SampleBbs, DropFilesDescribeALocalCallOfTheSysop) {
  const auto drop = Records<ExitInfo>("EXITINFO.BBS");
  ASSERT_EQ(drop.size(), 1u);
  const ExitInfo& e = drop[0];
  EXPECT_EQ(e.get(ExitInfo::baud), 0);
  EXPECT_EQ(e.get(ExitInfo::timeLeft), 60);
  EXPECT_EQ(e.get(ExitInfo::statusPage), 1);
  EXPECT_EQ(e.User().get(UserRecord::name), tools::kSampleSysop);
  EXPECT_EQ(e.User().get(UserRecord::attribute1) & 0x08, 0x08);
  EXPECT_EQ(e.User().get(UserRecord::screenLength), 24);
  EXPECT_EQ(e.User().get(UserRecord::language), 1);
  const int format = e.User().get(UserRecord::dateFormat);
  EXPECT_TRUE(format == 1 || format == 4) << format;

  const std::vector<std::string> dorInfo = DosLines(bbs_.ReadFile("DORINFO1.DEF"));
  ASSERT_GE(dorInfo.size(), 4u);
  // COM0 has to agree with the baud rate of 0 in EXITINFO.BBS: both files describe the same local
  // call.
  EXPECT_EQ(dorInfo[3], "COM0");

  const auto nodes = Records<UserOnRecord>("USERON.BBS");
  // Name and node must match in one and the same record; two separate searches would also accept
  // the sysop on another node and somebody else on node 1.
  const bool onNodeOne = std::any_of(nodes.begin(), nodes.end(), [](const UserOnRecord& n) {
    return n.get(UserOnRecord::onName) == tools::kSampleSysop && n.get(UserOnRecord::onLine) == 1;
  });
  EXPECT_TRUE(onNodeOne);
}

// The users are read first and their names collected, since each call in the log is then looked up
// among them.
TEST_F(SampleBbs, CallLogAndUsersFitTogether) {
  const auto users = Records<UserRecord>("USERS.BBS");
  EXPECT_GE(users.size(), 24u);
  std::set<std::string> userNames;
  for (const UserRecord& u : users) {
    EXPECT_FALSE(u.get(UserRecord::handle).empty());
    EXPECT_GT(u.get(UserRecord::security), 0);
    userNames.insert(u.get(UserRecord::name).str());
  }

  const auto calls = Records<CallRecord>("LASTCALL.BBS");
  EXPECT_GE(calls.size(), 25u);
  std::set<int> nodes, speeds;
  int firstTimers = 0, sysopCalls = 0, pastMidnight = 0, unknownCallers = 0;
  for (const CallRecord& call : calls) {
    nodes.insert(call.get(CallRecord::line));
    speeds.insert(call.get(CallRecord::speed));
    const std::string name = call.get(CallRecord::callerName).str();
    // Each comparison adds 1 when it holds and 0 when it does not.
    firstTimers += call.get(CallRecord::callCount) == 1;
    sysopCalls += name == tools::kSampleSysop;
    // The times compare as text because both are five characters long, as checked below: "00:20"
    // sorts before "23:50", so a log-off smaller than its log-on means that the call ran past
    // midnight.
    pastMidnight += call.get(CallRecord::logOff).view() < call.get(CallRecord::logOn).view();
    // A caller who is not in the user file is accepted only with a call count of 1; somebody who
    // has called before must have a user record.
    if (!userNames.contains(name)) {
      ++unknownCallers;
      EXPECT_EQ(call.get(CallRecord::callCount), 1) << name << " is not a user";
    }
    EXPECT_EQ(call.get(CallRecord::logOn).size(), 5u);
    EXPECT_EQ(call.get(CallRecord::logOff).size(), 5u);
  }
  // Exact numbers, not minimums: another first call, sysop call or call past midnight added to the
  // sample breaks the test.
  EXPECT_EQ(firstTimers, 1);
  EXPECT_EQ(sysopCalls, 1);
  EXPECT_EQ(pastMidnight, 1);
  // Agrees with the counts above: an unknown caller must have a call count of 1, and just one call
  // has that.
  EXPECT_LE(unknownCallers, 1);
  EXPECT_GE(nodes.size(), 3u);
  // The log must cover these speeds, with 0 for a local call; further speeds are allowed.
  for (int speed : {0, 1200, 2400, 9600, 14400, 16800, 19200, 28800, 38400})
    EXPECT_TRUE(speeds.contains(speed)) << speed;
}

TEST_F(SampleBbs, ControlFileNamesTheUserFileAndTheSysop) {
  const std::vector<std::string> lines = DosLines(bbs_.ReadFile("TOLVEN.CTL"));
  std::vector<std::string> values;
  // Comment lines go first, so that the indexes below count value lines alone and comments can be
  // added to the file without moving them.
  for (const std::string& line : lines)
    if (!line.starts_with(";")) values.push_back(line);
  // The eight are the user file, the sysop, a value of one character, four colours and at least
  // one table line.
  ASSERT_GE(values.size(), 8u);
  EXPECT_EQ(values[0], bbs_.DosPath("USERS.BBS"));
  EXPECT_TRUE(std::filesystem::exists(LinuxPathOf(values[0])));
  EXPECT_EQ(values[1], tools::kSampleSysop);
  EXPECT_EQ(values[2].size(), 1u);
  for (int colour = 3; colour < 7; ++colour) {
    // std::stoi throws when the line does not start with a number, which also fails the test.
    const int n = std::stoi(values[colour]);
    EXPECT_TRUE(n >= 0 && n <= 15) << values[colour];
  }
  // Table lines: label, "_", level; the comment in the table starts with ";_".
  for (std::size_t i = 7; i < values.size(); ++i) EXPECT_NE(values[i].find('_'), std::string::npos) << values[i];
  // Looks for the whole line, so both the label and the level 255 have to match.
  EXPECT_NE(std::find(values.begin(), values.end(), "Sysop_255"), values.end());
}

// The options make the call remote, put it on another node, or make the board multi-line:
// each node's drop files name a caller whom USERON.BBS puts on that node.
TEST(SampleBbsOptions, DropFilesAndNodesFollowTheOptions) {
  // The options go in and the other members say what must come out. dropDirs has one entry per
  // node in use, so its size is also the number of records expected in USERON.BBS.
  struct Case {
    const char* name;
    tools::SampleOptions options;
    std::vector<std::string> dropDirs;  // where the drop files are, "" for the board itself
    std::string dorInfoPort, dorInfoSpeed;
  };
  // clang-format off
  const Case cases[] = {
      {"remote on COM2", {.baud = 19200, .comPort = 2}, {""}, "COM2", "19200 BAUD,N,8,1"},
      {"remote on COM8", {.baud = 19200, .comPort = 8}, {""}, "COM8", "19200 BAUD,N,8,1"},
      {"local on node 3", {.node = 3}, {""}, "COM0", "0 BAUD,N,8,1"},
      {"two nodes, remote", {.baud = 2400, .nodes = 2}, {"NODE1", "NODE2"}, "COM1", "2400 BAUD,N,8,1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Adds the case's name to each failure message until the end of the loop body.
    SCOPED_TRACE(c.name);
    BbsFixture bbs;
    tools::WriteSampleBbs(bbs.Dir(), c.options);
    // With nodes = 0 the board is a single line and its drop files lie in the main directory. With
    // nodes above 0 it is multi-line, and the main directory must hold no EXITINFO.BBS.
    EXPECT_EQ(bbs.ReadRecords<BbsConfig>("CONFIG.RA").at(0).get(BbsConfig::multiLine), c.options.nodes > 0);
    EXPECT_EQ(std::filesystem::exists(bbs.Path("EXITINFO.BBS")), c.options.nodes == 0);
    const auto online = bbs.ReadRecords<UserOnRecord>("USERON.BBS");
    // The records stand in the order of the drop directories, which lets one index pair them in
    // the loop; the assertion keeps that index in range.
    ASSERT_EQ(online.size(), c.dropDirs.size());
    for (std::size_t i = 0; i < c.dropDirs.size(); ++i) {
      const std::string dir = c.dropDirs[i].empty() ? "" : c.dropDirs[i] + "/";
      const auto drop = bbs.ReadRecords<ExitInfo>(dir + "EXITINFO.BBS");
      ASSERT_EQ(drop.size(), 1u);
      EXPECT_EQ(drop[0].get(ExitInfo::baud), c.options.baud);
      const std::vector<std::string> dorInfo = DosLines(bbs.ReadFile(dir + "DORINFO1.DEF"));
      ASSERT_GE(dorInfo.size(), 5u);
      EXPECT_EQ(dorInfo[3], c.dorInfoPort);
      EXPECT_EQ(dorInfo[4], c.dorInfoSpeed);
      // On a multi-line board index 0 is node 1 and index 1 is node 2. A single call sits on the
      // node that the options name, such as 3.
      const int node = c.options.nodes > 0 ? static_cast<int>(i) + 1 : c.options.node;
      EXPECT_EQ(online[i].get(UserOnRecord::onLine), node);
      // Compares the two files with each other, so the test needs no fixed name for the caller on
      // each node.
      EXPECT_EQ(online[i].get(UserOnRecord::onName), drop[0].User().get(UserRecord::name));
    }
  }
}

// The sample's own call can be another caller's: name, alias, security, minutes and terminal
// reach the drop files and the node file alike; another node's call keeps its caller.
TEST(SampleBbsOptions, TheCallersValuesFollowTheOptions) {
  // Holds the exact attribute bytes for each emulation. Avatar differs from ansi only by 0x02 in
  // attribute2; ascii lacks the 0x08 in attribute1 and is the one with "0" for graphics.
  struct Case {
    const char* what;
    tools::SampleEmulation emulation;
    std::uint8_t attribute1, attribute2;
    const char* graphics;
  };
  for (const Case c : {Case{"ansi", tools::SampleEmulation::Ansi, 0x0A, 0x00, "1"},
                       Case{"avatar", tools::SampleEmulation::Avatar, 0x0A, 0x02, "1"},
                       Case{"ascii", tools::SampleEmulation::Ascii, 0x02, 0x00, "0"}}) {
    SCOPED_TRACE(c.what);
    // Runs each emulation on a single board and on one with two nodes, where the sample's own call
    // is found in NODE1.
    for (const int nodes : {0, 2}) {
      BbsFixture bbs;
      tools::WriteSampleBbs(bbs.Dir(), {.nodes = nodes,
                                        .callerName = "Ann Other",
                                        .callerAlias = "Annie",
                                        .callerSecurity = 20,
                                        .minutesLeft = 7,
                                        .emulation = c.emulation});
      const std::string dir = nodes > 0 ? "NODE1/" : "";
      const ExitInfo drop = bbs.ReadRecords<ExitInfo>(dir + "EXITINFO.BBS").at(0);
      EXPECT_EQ(drop.User().get(UserRecord::name), "Ann Other");
      EXPECT_EQ(drop.User().get(UserRecord::handle), "Annie");
      EXPECT_EQ(drop.User().get(UserRecord::security), 20);
      EXPECT_EQ(drop.get(ExitInfo::timeLeft), 7);
      EXPECT_EQ(drop.User().get(UserRecord::attribute1), c.attribute1);
      EXPECT_EQ(drop.User().get(UserRecord::attribute2), c.attribute2);
      const std::vector<std::string> dorInfo = DosLines(bbs.ReadFile(dir + "DORINFO1.DEF"));
      // Pins the full length of the file, so a line added or dropped shows up here before the
      // indexes below read the wrong one.
      ASSERT_EQ(dorInfo.size(), 13u);
      // DORINFO1.DEF has the name in capitals, split over two lines, while EXITINFO.BBS keeps "Ann
      // Other" whole. Security and minutes are numbers there but text here.
      EXPECT_EQ(dorInfo[6], "ANN");
      EXPECT_EQ(dorInfo[7], "OTHER");
      EXPECT_EQ(dorInfo[9], c.graphics);
      EXPECT_EQ(dorInfo[10], "20");
      EXPECT_EQ(dorInfo[11], "7");
      const auto online = bbs.ReadRecords<UserOnRecord>("USERON.BBS");
      EXPECT_EQ(online.at(0).get(UserOnRecord::onName), "Ann Other");
      EXPECT_EQ(online.at(0).get(UserOnRecord::onHandle), "Annie");
      // The options reach the first node's call alone. The second keeps a caller of its own, the
      // same in its drop file and in USERON.BBS, and 60 minutes in place of 7.
      if (nodes > 0) {
        const ExitInfo other = bbs.ReadRecords<ExitInfo>("NODE2/EXITINFO.BBS").at(0);
        EXPECT_EQ(other.User().get(UserRecord::name), online.at(1).get(UserOnRecord::onName));
        EXPECT_NE(other.User().get(UserRecord::name), "Ann Other");
        EXPECT_EQ(other.get(ExitInfo::timeLeft), 60);
      }
    }
  }
}

TEST(SampleBbsOptions, RefusesOptionsOutOfRange) {
  // Each entry is wrong in one way: one node too many, node 0, a node named for a board that
  // already has several, and, for a call at 2400 baud, port 0 or one port past the highest. The
  // upper limits come from the constants, so the test follows when they change.
  const tools::SampleOptions wrong[] = {{.nodes = tools::kMaxSampleNodes + 1},
                                        {.node = 0},
                                        {.nodes = 2, .node = 2},
                                        {.baud = 2400, .comPort = 0},
                                        {.baud = 2400, .comPort = tools::kMaxSampleComPort + 1}};
  for (const tools::SampleOptions& options : wrong) {
    // A new directory for each attempt, so that nothing left behind by one can influence the next.
    BbsFixture bbs;
    EXPECT_THROW(tools::WriteSampleBbs(bbs.Dir(), options), std::runtime_error);
  }
}

TEST(SampleBbsTool, RefusesADirectoryTooLongForTheStoredPaths) {
  BbsFixture bbs;
  // A text longer than its field is cut without an error when it is stored, so a path that does
  // not fit would name another place; the writer has to throw instead. Dir() ends with a slash, so
  // the 60 letters name a subdirectory and lengthen each path by as much.
  EXPECT_THROW(tools::WriteSampleBbs(bbs.Dir() + std::string(60, 'd')), std::runtime_error);
}

}  // namespace
}  // namespace tolven::test_support
