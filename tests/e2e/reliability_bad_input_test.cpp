// Bad input, one table: every BBS file truncated to 0 bytes, 1 byte and one byte short of a
// record, oversized, and filled with random bytes; control files with 10,000 lines, lines of
// 100,000 characters, NUL bytes and no line ends; a caller sending a mebibyte of random bytes,
// endless ESC [ sequences, and keys much faster than the door reads them. Each case has its
// defined result; none may crash, hang past its time limit or damage a BBS file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "tests/e2e/reliability_bbs.h"

namespace tolven::reliability {
namespace {

using test_support::DoorProcess;
using test_support::DoorResult;

// How a case ends.
enum class End {
  List,         // the list is shown; the caller's keys end it: exit code 0
  LocalList,    // a local call: the list is on the sysop's screen only; SIGTERM ends it: exit 0
  NotFound,     // the box "<text> not found !" and exit code 1
  Message,      // the start cannot happen: the door says <text> on the sysop's screen, exit code 1
  CarrierLost,  // no caller on the line: "Carrier lost." in the log, exit code 0
  RunError,     // a run-time error: exit code <text>
};

struct Case {
  std::string name;
  std::function<void(ReliabilityBbs&)> setUp;
  End end;
  std::string text = {};         // the message, the file not found or the run-time error number
  std::string callerKeys = "Q";  // sent once the list is shown (or at once, when it never is)
  std::string logged = {};       // what the log must then hold
};

struct Outcome {
  bool listShown = false;
  DoorResult result;
  std::map<std::string, std::string> filesBefore, filesAfter;
  std::string log;
};

constexpr std::string_view kBbsFiles[] = {"CONFIG.RA",   "MODEM.RA",          "LIMITS.RA",    "LANGUAGE.RA",
                                          "ENGLISH.RAL", "USERS.BBS",         "LASTCALL.BBS", "USERON.BBS",
                                          "TOLVEN.CTL",  "NODE1/DORINFO1.DEF"};

std::string RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

std::map<std::string, std::string> Snapshot(const BbsFixture& files) {
  std::map<std::string, std::string> snapshot;
  for (std::string_view name : kBbsFiles)
    if (std::filesystem::is_regular_file(files.Path(name))) snapshot[std::string(name)] = files.ReadFile(name);
  return snapshot;
}

Outcome RunCase(const Case& c) {
  ReliabilityBbs bbs(1);
  c.setUp(bbs);
  Outcome outcome;
  outcome.filesBefore = Snapshot(bbs.Files());
  DoorProcess door(bbs.Door(1));
  if (c.end == End::LocalList) {
    // The door has started (and handles the screen dump signal) once its node activity is there.
    for (int tries = 0; tries < 200 && !bbs.Files().Exists("UserDoes.1"); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    for (int tries = 0; tries < 100 && !outcome.listShown; ++tries) {
      outcome.listShown = door.RequestScreenDump().find("Page 1 of") != std::string::npos;
      if (!outcome.listShown) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    door.Signal(SIGTERM);
  } else {
    outcome.listShown = c.end == End::List && door.WaitForCallerText(PageMarker(1), std::chrono::seconds(15));
    door.Send(c.callerKeys);
  }
  outcome.result = door.Wait(std::chrono::seconds(30));
  outcome.filesAfter = Snapshot(bbs.Files());
  outcome.log = bbs.Log();
  return outcome;
}

// Each kind of BBS file as its record size (text files: their own length) and five ways
// to spoil it.
std::vector<Case> BbsFileCases() {
  struct Spoilt {
    End end;
    std::string text = {};
    std::string logged = {};
  };
  struct File {
    std::string name;
    std::size_t recordSize;  // 0: a text file
    // The end when the file is empty, 1 byte, a byte short of a record, oversized, random.
    Spoilt empty, oneByte, shortRecord, oversized, random;
  };
  const Spoilt list{End::List};
  const Spoilt incompatible{End::Message, "Incompatible Remote Access version"};
  const Spoilt noDriver{End::Message, "Unable to initialize fossil driver!!", "Unable to initialize fossil driver"};
  const Spoilt unreadableTexts{End::RunError, "100", "Runtime error 100 at "};
  // clang-format off
  const File files[] = {
      // Version 0 is refused. Random paths: the call log's directory does not exist, so the
      // first read of it fails (file not open).
      {"CONFIG.RA", 6331, incompatible, incompatible, list, list, {End::RunError, "103"}},
      {"MODEM.RA", 1159, list, list, list, list, list},
      // Empty: baud 0, a local call. One byte: a modem speed but no caller name, so no port
      // is opened and there is no carrier.
      {"NODE1/EXITINFO.BBS", 2363, {End::LocalList}, {End::CarrierLost, "", "Carrier lost."}, list, list, list},
      // No COM line: port COM0 - 1, which no driver answers.
      {"NODE1/DORINFO1.DEF", 0, noDriver, noDriver, list, list, noDriver},
      {"LIMITS.RA", 80, list, list, list, list, list},
      {"LANGUAGE.RA", 466, list, list, list, list, list},
      // Too short for its count of texts: a read error while the texts are loaded.
      {"ENGLISH.RAL", 0, unreadableTexts, unreadableTexts, list, list, list},
      {"USERS.BBS", 1016, list, list, list, list, list},
      {"LASTCALL.BBS", 118, list, list, list, list, list},
      {"USERON.BBS", 214, list, list, list, list, list},
      {"TOLVEN.DAT", 76, list, list, list, list, list},
  };
  // clang-format on
  std::vector<Case> cases;
  std::uint32_t seed = 1;
  for (const File& f : files) {
    const std::string name = f.name;
    const std::size_t record = f.recordSize;
    const auto resized = [name, record](std::size_t n, bool oneShort) {
      return [=](ReliabilityBbs& bbs) {
        if (name == "TOLVEN.DAT") bbs.Files().WriteText(name, bbs.ExpectedTable());
        std::string bytes = bbs.Files().ReadFile(name);
        const std::size_t size = oneShort ? (record == 0 ? bytes.size() : record) - 1 : n;
        bytes.resize(std::min(size, bytes.size()));
        bbs.Files().WriteText(name, bytes);
      };
    };
    const auto add = [&cases](std::string caseName, std::function<void(ReliabilityBbs&)> setUp, const Spoilt& end) {
      cases.push_back({std::move(caseName), std::move(setUp), end.end, end.text, "Q", end.logged});
    };
    add(name + " empty", resized(0, false), f.empty);
    add(name + " of 1 byte", resized(1, false), f.oneByte);
    add(name + " a byte short of a record", resized(0, true), f.shortRecord);
    add(
        name + " oversized",
        [name, s = seed++](ReliabilityBbs& bbs) {
          if (name == "TOLVEN.DAT") bbs.Files().WriteText(name, bbs.ExpectedTable());
          bbs.Files().WriteText(name, bbs.Files().ReadFile(name) + RandomBytes(65536 + 13, s));
        },
        f.oversized);
    add(
        name + " random",
        [name, s = seed++](ReliabilityBbs& bbs) {
          const std::size_t size =
              name == "TOLVEN.DAT" ? bbs.ExpectedTable().size() : bbs.Files().ReadFile(name).size();
          bbs.Files().WriteText(name, RandomBytes(size, s));
        },
        f.random);
  }
  return cases;
}

// A FIFO in place of a BBS file (nobody ever writes into it): it cannot be opened, so each
// file's "cannot open" result follows, at once. (A control file or call log that exists but
// cannot be opened fails at its first read: file not open.)
std::vector<Case> FifoCases() {
  const auto fifo = [](std::string name) {
    return [name](ReliabilityBbs& bbs) {
      std::filesystem::remove(bbs.Files().Path(name));
      ASSERT_EQ(::mkfifo(bbs.Files().Path(name).c_str(), 0600), 0);
    };
  };
  const auto withoutTable = [fifo](std::string name) {
    return [=](ReliabilityBbs& bbs) {
      std::filesystem::remove(bbs.Files().Path("TOLVEN.DAT"));
      fifo(name)(bbs);
    };
  };
  return {
      {"CONFIG.RA is a FIFO", fifo("CONFIG.RA"), End::Message, "No BBS system detected"},
      {"NODE1/EXITINFO.BBS is a FIFO", fifo("NODE1/EXITINFO.BBS"), End::Message, "Error opening EXITINFO.BBS! (READ)"},
      {"USERON.BBS is a FIFO", fifo("USERON.BBS"), End::List},
      {"ENGLISH.RAL is a FIFO", fifo("ENGLISH.RAL"), End::List, {}, "Q", "Unable to open any .RAL file"},
      {"TOLVEN.CTL is a FIFO", fifo("TOLVEN.CTL"), End::RunError, "103"},
      {"LASTCALL.BBS is a FIFO", fifo("LASTCALL.BBS"), End::RunError, "103"},
      {"USERS.BBS is a FIFO and the table is missing", withoutTable("USERS.BBS"), End::NotFound, "USERS.BBS"},
      {"TOLVEN.DAT is a FIFO", fifo("TOLVEN.DAT"), End::List},
  };
}

std::vector<std::string> ControlLines() {
  return {"; users", "", "; excluded", "", "; handles", "H", "3", "11", "9", "14", "Visitor_10", "Member_50"};
}

std::string DosText(const std::vector<std::string>& lines) { return tools::DosTextLines(lines); }

std::vector<Case> ControlFileCases() {
  const auto withUsers = [](ReliabilityBbs& bbs) {
    std::vector<std::string> lines = ControlLines();
    lines[1] = bbs.Files().DosPath("USERS.BBS");
    return lines;
  };
  return {
      {"TOLVEN.CTL of 10,000 lines",
       [=](ReliabilityBbs& bbs) {
         std::vector<std::string> lines = withUsers(bbs);
         for (int i = 0; i < 10000; ++i) lines.push_back("Label" + std::to_string(i) + "_" + std::to_string(i));
         bbs.Files().WriteText("TOLVEN.CTL", DosText(lines));
       },
       End::List},
      {"TOLVEN.CTL with comment and label lines of 100,000 characters",
       [=](ReliabilityBbs& bbs) {
         std::vector<std::string> lines;
         for (const std::string& line : withUsers(bbs)) {
           if (line.rfind(";", 0) == 0) lines.push_back(line + std::string(100000, 'c'));
           lines.push_back(line);
         }
         for (int i = 0; i < 25; ++i) lines.push_back("Long" + std::string(100000, 'x') + "_10");
         bbs.Files().WriteText("TOLVEN.CTL", DosText(lines));
       },
       End::List},
      {"TOLVEN.CTL whose user file line has 100,000 characters",
       [=](ReliabilityBbs& bbs) {
         std::vector<std::string> lines = withUsers(bbs);
         lines[1] += std::string(100000, 'x');
         bbs.Files().WriteText("TOLVEN.CTL", DosText(lines));
       },
       End::NotFound, "USERS.BBS"},
      {"TOLVEN.CTL whose user file line ends in 100,000 blanks",
       [=](ReliabilityBbs& bbs) {
         std::vector<std::string> lines = withUsers(bbs);
         lines[1] += std::string(100000, ' ');
         bbs.Files().WriteText("TOLVEN.CTL", DosText(lines));
       },
       End::List},
      {"TOLVEN.CTL with NUL bytes",
       [=](ReliabilityBbs& bbs) {
         std::vector<std::string> lines = withUsers(bbs);
         lines[3] = std::string("\0\0Nobody\0", 9);
         lines.push_back(std::string("Nul\0Label_100", 13));
         lines.push_back(std::string(300, '\0'));
         bbs.Files().WriteText("TOLVEN.CTL", DosText(lines));
       },
       End::List},
      {"TOLVEN.CTL without a line end at its end",
       [=](ReliabilityBbs& bbs) {
         std::string text = DosText(withUsers(bbs));
         text.resize(text.size() - 2);
         bbs.Files().WriteText("TOLVEN.CTL", text);
       },
       End::List},
      {"TOLVEN.CTL without any line end",
       [=](ReliabilityBbs& bbs) {
         std::string text;
         for (const std::string& line : withUsers(bbs)) text += line + " ";
         bbs.Files().WriteText("TOLVEN.CTL", text);
       },
       End::NotFound, "USERS.BBS"},
  };
}

std::vector<Case> CallerCases() {
  // 32,768 ESC [ that never become a cursor key (each is followed by another ESC).
  std::string escapes;
  while (escapes.size() < (1u << 16)) escapes += "\x1b[";
  std::string pages;
  for (int i = 0; i < 500; ++i) pages += "><";
  return {
      {"caller sends 1 MiB of random bytes", [](ReliabilityBbs&) {}, End::List, {}, RandomBytes(1u << 20, 99)},
      {"caller sends endless ESC [ sequences, then Q", [](ReliabilityBbs&) {}, End::List, {}, escapes + "Q"},
      {"caller types 1000 page keys faster than they are read, then Q",
       [](ReliabilityBbs&) {},
       End::List,
       {},
       pages + "Q"},
  };
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ReliabilityBadInput, EveryCaseEndsAsDefined) {
  std::vector<Case> cases = BbsFileCases();
  for (auto* more : {&FifoCases, &ControlFileCases, &CallerCases}) {
    std::vector<Case> extra = (*more)();
    cases.insert(cases.end(), extra.begin(), extra.end());
  }

  // Eight cases at a time, each in its own BBS.
  std::vector<Outcome> outcomes(cases.size());
  for (std::size_t first = 0; first < cases.size(); first += 8) {
    std::vector<std::thread> threads;
    for (std::size_t i = first; i < std::min(cases.size(), first + 8); ++i)
      threads.emplace_back([&, i] { outcomes[i] = RunCase(cases[i]); });
    for (std::thread& t : threads) t.join();
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& o = outcomes[i];
    const DoorResult& r = o.result;
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.termSignal, 0);
    switch (c.end) {
      case End::List:
        EXPECT_TRUE(o.listShown);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        break;
      case End::LocalList:
        EXPECT_TRUE(o.listShown);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.callerReceived.find(PageMarker(1)), std::string::npos);
        break;
      case End::NotFound:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.callerReceived.find(c.text + " not found !"), std::string::npos) << r.callerReceived;
        break;
      case End::Message:
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.screen.find(c.text), std::string::npos) << r.screen;
        break;
      case End::CarrierLost: EXPECT_EQ(r.exitCode, 0); break;
      case End::RunError: EXPECT_EQ(r.exitCode, std::stoi(c.text)); break;
    }
    if (!c.logged.empty()) {
      EXPECT_NE(o.log.find(c.logged), std::string::npos) << o.log;
    }
    // The door never changes a BBS file it only reads.
    EXPECT_EQ(o.filesAfter, o.filesBefore);
    if (c.name.rfind("caller types", 0) == 0) {
      EXPECT_EQ(Count(r.callerReceived, PageMarker(1)), 501u) << "a page key was lost";
    }
    RecordProperty(c.name, "exit code " + std::to_string(r.exitCode) + (o.listShown ? ", list shown" : ""));
  }
}

}  // namespace
}  // namespace tolven::reliability
