// A multi-line BBS for the end-to-end reliability tests: the system directory holds the BBS's
// files and the door itself (a copy of the built `tolven`, which finds TOLVEN.CTL beside it);
// node n has its own directory NODEn with the drop files of its caller, "Caller n", who calls
// from a modem (COM1, 2400 bps) and is on line n of USERON.BBS.
//
// The call log has 30 calls of today (three pages), the last one a first-time caller's, so the
// door also rebuilds its caller table at the end. Every caller of the log is in the user file
// with a handle, and the list shows handles: a list line that shows a real name was made from
// a caller table that lacked its caller.
#pragma once

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "door/records.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"

namespace tolven::reliability {

using test_support::BbsConfig;
using test_support::BbsFixture;
using test_support::CallerEntry;
using test_support::DoorProcessOptions;
using test_support::ExitInfo;
using test_support::LanguageText;
using test_support::UserRecord;

inline constexpr int kCallsInLog = 30;
inline constexpr int kPages = 3;
// The highlight colour of the control file (11: bright cyan), in which the page number shows.
inline constexpr std::string_view kHighlight = "\x1b[1;36m";
// What the footer of list page n (from 1) shows.
inline std::string PageMarker(int page) { return " Page " + std::string(kHighlight) + std::to_string(page); }

struct LogCaller {
  std::string name, handle;
  int security;
};

inline std::vector<LogCaller> LogCallers() {
  std::vector<LogCaller> callers;
  for (int i = 1; i <= kCallsInLog; ++i) {
    callers.push_back({"Member Number" + std::to_string(i), "Handle" + std::to_string(i), i % 2 == 0 ? 50 : 10});
  }
  return callers;
}

// The built door, put into a BBS directory: a hard link to one copy made for the whole test
// program (the door takes its own directory from the path it was started by).
inline void InstallDoor(const std::string& path) {
  struct Copy {
    std::string dir;
    Copy() {
      char pattern[] = "/tmp/tolven-door-copy-XXXXXX";
      if (::mkdtemp(pattern) != nullptr) dir = pattern;
      std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", dir + "/tolven");
    }
    ~Copy() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  };
  static const Copy copy;
  std::error_code linkError;
  std::filesystem::create_hard_link(copy.dir + "/tolven", path, linkError);
  if (linkError) std::filesystem::copy_file(copy.dir + "/tolven", path);
}

class ReliabilityBbs {
 public:
  explicit ReliabilityBbs(int nodes = 8) : nodes_(nodes) {
    bbs_.WriteConfig([](BbsConfig& c) {
      c.set(BbsConfig::multiLine, true);
      c.set(BbsConfig::systemName, "Reliable BBS");
    });
    bbs_.WriteModem();
    bbs_.WriteLimits({{.level = 10, .dailyMinutes = 60}, {.level = 100, .dailyMinutes = 120}});
    bbs_.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "Y Yes"}, {0, "N No"}});
    bbs_.WriteLanguage({{.name = "English", .ralFile = bbs_.DosPath("ENGLISH.RAL")}});

    std::vector<test_support::BoardUser> users;
    std::vector<test_support::LoggedCall> calls;
    for (const LogCaller& c : LogCallers()) {
      users.push_back({.name = c.name, .handle = c.handle, .security = c.security, .location = "Town"});
      calls.push_back({.line = 1 + static_cast<int>(calls.size()) % 8,
                       .name = c.name,
                       .city = "Town",
                       .speed = 14400,
                       .callCount = static_cast<int>(calls.size()) + 1 == kCallsInLog ? 1 : 5});
    }
    std::vector<test_support::OnlineUser> lines;
    for (int n = 1; n <= nodes_; ++n) {
      users.push_back({.name = CallerName(n), .handle = "Node" + std::to_string(n), .security = 100});
      lines.push_back({.line = n, .name = CallerName(n), .handle = "Node" + std::to_string(n), .city = "Town"});
      bbs_.MakeDir(NodeDir(n));
      bbs_.WriteExitInfo(
          [n](ExitInfo& e) {
            e.set(ExitInfo::baud, std::uint16_t{2400});
            e.User().set(UserRecord::name, CallerName(n));
            // Reserved bytes the door must hand back as it found them.
            for (std::size_t at = ExitInfo::reserved1318.at; at < ExitInfo::reserved1318.at + 16; ++at)
              e.bytes[at] = static_cast<std::uint8_t>(at * 7 + n);
          },
          DropFile(n));
      bbs_.WriteDorInfo(1, NodeDir(n) + "/DORINFO1.DEF");
    }
    bbs_.WriteUsers(users);
    bbs_.WriteCallLog(calls);
    bbs_.WriteUserOn(lines);
    bbs_.WriteControlFile({"; users", bbs_.DosPath("USERS.BBS"), "; excluded", "", "; handles", "H", "3", "11", "9",
                           "14", ";_labels", "Visitor_10", "Member_50", "Caller_100"});
    InstallDoor(bbs_.Path("tolven"));
  }

  static std::string CallerName(int node) { return "Caller " + std::to_string(node); }
  static std::string NodeDir(int node) { return "NODE" + std::to_string(node); }
  static std::string DropFile(int node) { return NodeDir(node) + "/EXITINFO.BBS"; }

  DoorProcessOptions Door(int node) const {
    return {.program = bbs_.Path("tolven"),
            .args = {},
            .workingDir = bbs_.Path(NodeDir(node)),
            .env = {{"RA", bbs_.Dos()}}};
  }

  // The caller table as the door builds it from the user file.
  std::string ExpectedTable() const {
    std::vector<CallerEntry> entries;
    for (const auto& user : bbs_.ReadRecords<UserRecord>("USERS.BBS")) {
      CallerEntry entry;
      entry.set(CallerEntry::name, user.get(UserRecord::name));
      entry.set(CallerEntry::handle, user.get(UserRecord::handle));
      entry.set(CallerEntry::security, std::int32_t{user.get(UserRecord::security)});
      entries.push_back(entry);
    }
    return tools::RecordBytes(entries);
  }

  std::string Log() const { return bbs_.Exists("RA.LOG") ? bbs_.ReadFile("RA.LOG") : std::string(); }

  BbsFixture& Files() { return bbs_; }
  const BbsFixture& Files() const { return bbs_; }
  int Nodes() const { return nodes_; }

 private:
  BbsFixture bbs_;
  int nodes_;
};

// Whether `text` holds `word` as a whole word (not followed by a letter or digit).
inline bool HoldsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t after = at + word.size();
    if (after == text.size() || !std::isalnum(static_cast<unsigned char>(text[after]))) return true;
  }
  return false;
}

// Whether a list shown to a caller was made from a whole caller table: every caller's handle
// is there and no real name of a caller is.
inline bool ShowsWholeTable(const std::string& callerReceived) {
  for (const LogCaller& c : LogCallers()) {
    if (!HoldsWord(callerReceived, c.handle) || callerReceived.find(c.name) != std::string::npos) return false;
  }
  return true;
}

}  // namespace tolven::reliability
