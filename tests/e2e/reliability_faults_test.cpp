// Faults during a call, on one node of the multi-line BBS: signals while the list waits for a
// key and while a page is on its way, the caller hanging up in the middle of a page, a drop
// file that cannot be written at the end, a log that cannot be written, a damaged language
// file and a program directory where the door cannot create its caller table.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/e2e/reliability_bbs.h"
#include "tests/support/shell_tools.h"
#include "tools/lib/bbs_writer.h"

namespace tolven::reliability {
namespace {

using test_support::DoorProcess;
using test_support::DoorResult;

constexpr std::string_view kCarrierLost = "Carrier lost.";

class ReliabilityFaults : public ::testing::Test {
 protected:
  BbsFixture& Files() { return bbs_.Files(); }
  std::string DropFile() { return Files().ReadFile(ReliabilityBbs::DropFile(1)); }
  bool DropFileWrittenBack() {
    const auto records = Files().ReadRecords<ExitInfo>(ReliabilityBbs::DropFile(1));
    return !records.empty() && std::regex_match(records[0].get(ExitInfo::writtenAt).str(), std::regex(R"(\d\d:\d\d)"));
  }
  // A remote call of node 1's caller at 2400 bps, the drop file for the next start.
  void WriteRemoteCall() {
    Files().WriteExitInfo(
        [](ExitInfo& e) {
          e.set(ExitInfo::baud, std::uint16_t{2400});
          e.User().set(UserRecord::name, ReliabilityBbs::CallerName(1));
        },
        ReliabilityBbs::DropFile(1));
  }
  // The door of node 1 with its caller's link on tcp:127.0.0.1:port, started and listening.
  std::unique_ptr<DoorProcess> StartListeningOn(int port) {
    auto options = bbs_.Door(1);
    options.withCaller = false;
    options.env["DOOR_COM1"] = "tcp:127.0.0.1:" + std::to_string(port);
    auto door = std::make_unique<DoorProcess>(options);
    for (int i = 0; i < 1000 && !test_support::ListeningOn(port); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return door;
  }
  // The door of node 1, started and showing the first list page.
  std::unique_ptr<DoorProcess> StartAtFirstPage() {
    auto door = std::make_unique<DoorProcess>(bbs_.Door(1));
    EXPECT_TRUE(door->WaitForCallerText(PageMarker(1))) << door->CallerReceived();
    return door;
  }

  // Whether the process ends within a few seconds while nobody reads what it sends.
  static bool EndsWithoutTheCallerReading(pid_t pid) {
    for (int i = 0; i < 100; ++i) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t paren = line.rfind(')');
      if (paren == std::string::npos || line.compare(paren, 3, ") Z") == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Keys for a hundred pages back and forth, more output than the link holds: the door is in
  // the middle of sending pages when this returns.
  static void SendPagesAhead(DoorProcess& door) {
    std::string keys;
    for (int i = 0; i < 50; ++i) keys += "><";
    door.Send(keys);
    EXPECT_TRUE(door.WaitForCallerText(PageMarker(2)));
  }

  ReliabilityBbs bbs_{1};
};

// SIGHUP is a lost carrier, SIGTERM ends the door as the sysop's quit key does; either way the
// drop file goes back and the exit code is 0, whether the door waits for a key or is sending.
TEST_F(ReliabilityFaults, SignalsEndTheCallWithTheDropFileWrittenBack) {
  enum class When { WaitingForAKey, SendingAPage, CallerTakesNoOutput };
  struct Case {
    const char* name;
    int signal;
    When when;
    bool logsCarrierLost;
  };
  // clang-format off
  const Case cases[] = {
      {"SIGHUP while waiting for a key", SIGHUP, When::WaitingForAKey, true},
      {"SIGHUP while a page is sent", SIGHUP, When::SendingAPage, true},
      {"SIGHUP while the caller takes no output", SIGHUP, When::CallerTakesNoOutput, true},
      {"SIGTERM while waiting for a key", SIGTERM, When::WaitingForAKey, false},
      {"SIGTERM while a page is sent", SIGTERM, When::SendingAPage, false},
      {"SIGTERM while the caller takes no output", SIGTERM, When::CallerTakesNoOutput, false},
      {"SIGQUIT while waiting for a key", SIGQUIT, When::WaitingForAKey, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Files().Path("RA.LOG"));
    WriteRemoteCall();
    auto door = StartAtFirstPage();
    if (c.when == When::SendingAPage) SendPagesAhead(*door);
    if (c.when == When::CallerTakesNoOutput) {
      // Pages for far more than the link holds, and the caller reads none of them: the door
      // waits to send.
      std::string keys;
      for (int i = 0; i < 500; ++i) keys += "><";
      door->Send(keys);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    door->Signal(c.signal);
    if (c.when == When::CallerTakesNoOutput) {
      EXPECT_TRUE(EndsWithoutTheCallerReading(door->Pid())) << "the door still waits for the caller";
    }
    const DoorResult result = door->Wait(std::chrono::seconds(20));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(DropFileWrittenBack());
    EXPECT_EQ(bbs_.Log().find(kCarrierLost) != std::string::npos, c.logsCarrierLost) << bbs_.Log();
    EXPECT_FALSE(Files().Exists("UserDoes.1"));
  }
}

// A telnet client that sends option negotiations without end and reads nothing: the door's
// answers and its page fill the link, and the door waits to send as for any caller who takes
// no output (it once read more negotiations in each wait, each queueing another answer and
// another wait, until the stack overflowed). SIGTERM ends it with the drop file written back.
TEST_F(ReliabilityFaults, ATelnetClientThatNegotiatesAndNeverReadsIsACallerWhoTakesNoOutput) {
  WriteRemoteCall();
  const int port = test_support::FreeTcpPort();
  const auto door = StartListeningOn(port);
  const int client = ::socket(AF_INET, SOCK_STREAM, 0);
  const int small = 4096;
  ::setsockopt(client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::string offers;
  for (int i = 0; i < 1024; ++i) offers += "\xFF\xFD\x1F\xFF\xFB\x18";  // DO NAWS, WILL TTYPE
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  std::size_t sent = 0;
  while (std::chrono::steady_clock::now() < until) {
    pollfd room{client, POLLOUT, 0};
    if (::poll(&room, 1, 50) <= 0) continue;
    const ssize_t n = ::send(client, offers.data(), offers.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  EXPECT_GT(sent, offers.size()) << "the door took too little to show anything";
  door->Signal(SIGTERM);
  const DoorResult result = door->Wait(std::chrono::seconds(20));
  ::close(client);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(DropFileWrittenBack());
  EXPECT_FALSE(Files().Exists("UserDoes.1"));
}

// A stop while the tcp: link still waits for its caller (the sysop's Ctrl-C, SIGTERM, a hang-up)
// ends the door as that signal ends it: exit code 0 and the drop file written back, with no
// report of a link that could not be opened.
TEST_F(ReliabilityFaults, AStopWhileTheLinkWaitsForItsCallerIsNoFailedLink) {
  const struct {
    int signal;
    bool logsCarrierLost;
  } cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    std::filesystem::remove(Files().Path("RA.LOG"));
    WriteRemoteCall();
    const int port = test_support::FreeTcpPort();
    const auto door = StartListeningOn(port);
    ASSERT_TRUE(test_support::ListeningOn(port));
    door->Signal(c.signal);
    const DoorResult result = door->Wait(std::chrono::seconds(20));
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.termSignal, 0);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_TRUE(DropFileWrittenBack());
    EXPECT_NE(bbs_.Log().find("Stopped while waiting for a caller."), std::string::npos) << bbs_.Log();
    EXPECT_EQ(bbs_.Log().find("fossil"), std::string::npos) << bbs_.Log();
    EXPECT_EQ(bbs_.Log().find(kCarrierLost) != std::string::npos, c.logsCarrierLost) << bbs_.Log();
    EXPECT_FALSE(Files().Exists("UserDoes.1"));
  }
}

TEST_F(ReliabilityFaults, CallerHangingUpInTheMiddleOfAPageIsALostCarrier) {
  auto door = StartAtFirstPage();
  SendPagesAhead(*door);
  door->HangUp();
  const DoorResult result = door->Wait(std::chrono::seconds(20));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(DropFileWrittenBack());
  EXPECT_TRUE(std::regex_search(bbs_.Log(), std::regex(R"(> \d\d-\w{3} \d\d:\d\d:\d\d RA01 Carrier lost\.\r\n)")))
      << bbs_.Log();
}

// Another program holds the drop file (as a read-only or locked file would): the door says so
// with its two lines (and three bells), logs the file's Linux path and why, and ends with exit
// code 0, leaving the file as it was.
// The caller's port is already closed at that point of the end, so the sysop's screen shows it.
TEST_F(ReliabilityFaults, DropFileThatCannotBeWrittenAtTheEndIsReported) {
  const std::string before = DropFile();
  auto door = StartAtFirstPage();
  const int holder = ::open(Files().Path(ReliabilityBbs::DropFile(1)).c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
  door->Send("Q");
  const DoorResult result = door->Wait(std::chrono::seconds(20));
  ::close(holder);

  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(std::regex_search(result.screen, std::regex(R"(Error while opening: Z:\\\S*\\NODE1\\EXITINFO\.BBS )"
                                                          R"(\(Write\) *\n)"
                                                          R"(Please check this out and run again\. *\n)")))
      << result.screen;
  EXPECT_EQ(DropFile(), before);
  // The log names the file on Linux and why; the call was not lost.
  EXPECT_TRUE(std::regex_match(bbs_.Log(),
                               std::regex(R"(> \d\d-\w{3} \d\d:\d\d:\d\d RA01 Z:\\\S*\\NODE1\\EXITINFO\.BBS)"
                                          R"( = /\S*/NODE1/EXITINFO\.BBS: the file is in use by another program\r\n)")))
      << bbs_.Log();
}

// The log is a directory: nothing can be appended and nothing created. The door goes on as if
// it had logged and says nothing about it.
TEST_F(ReliabilityFaults, LogThatCannotBeWrittenIsPassedOverSilently) {
  std::filesystem::create_directory(Files().Path("RA.LOG"));
  auto door = StartAtFirstPage();
  door->HangUp();
  const DoorResult result = door->Wait(std::chrono::seconds(20));
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(DropFileWrittenBack());
  EXPECT_TRUE(std::filesystem::is_directory(Files().Path("RA.LOG")));
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
}

// A file-size limit (ulimit -f, LimitFSIZE=) below the size of the board's log: appending
// "Carrier lost." fails like any failed write of the log, and the end goes on as ever.
TEST_F(ReliabilityFaults, FileSizeLimitBelowTheLogFailsTheWriteOnly) {
  const std::string log(8192, 'L');
  Files().WriteText("RA.LOG", log);
  DoorProcessOptions options = bbs_.Door(1);
  options.fileSizeLimit = 4096;
  DoorProcess door(options);
  ASSERT_TRUE(door.WaitForCallerText(PageMarker(1))) << door.CallerReceived();
  door.HangUp();
  const DoorResult result = door.Wait(std::chrono::seconds(20));
  EXPECT_EQ(result.termSignal, 0);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_TRUE(DropFileWrittenBack());
  EXPECT_FALSE(Files().Exists("UserDoes.1"));
  EXPECT_EQ(bbs_.Log(), log);
}

// Month names of a language file whose stored starts point past the end of the file, or
// backwards (the length E - S - 1 then wraps round to more bytes than the file has left):
// either way the reading fails and the text is empty; the door goes on.
TEST_F(ReliabilityFaults, LanguageFileWithDamagedStartsGivesEmptyTexts) {
  constexpr std::uint16_t kCount = 400;
  constexpr std::uint16_t kJanuary = 384, kDecember = 395;
  // Every text is one attribute byte and no characters, right after the table of starts.
  const auto position = [](std::uint16_t n) { return 2u + 2u * kCount + (n - 1u); };
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::string today =
      std::to_string(100 + local.tm_mday).substr(1) + "--" + std::to_string(100 + local.tm_year % 100).substr(1);

  struct Case {
    const char* name;
    std::function<std::uint16_t(std::uint16_t)> storedMonthStart;
  };
  // clang-format off
  const Case cases[] = {
      {"past the end", [](std::uint16_t) { return std::uint16_t{0xFFFF}; }},
      // Each month starts after the next one does, December after the text behind it.
      {"backwards",
       [&](std::uint16_t n) {
         return tools::RalStoredStart(position(kDecember + 1) + (kDecember - n) + 1u);
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string ral(2 + 2 * kCount, '\0');
    const auto put = [&ral](std::size_t at, std::uint16_t w) {
      ral[at] = static_cast<char>(w & 0xFF);
      ral[at + 1] = static_cast<char>(w >> 8);
    };
    put(0, kCount);
    for (std::uint16_t n = 1; n <= kCount; ++n) {
      const bool month = n >= kJanuary && n <= kDecember;
      put(2 * n, month ? c.storedMonthStart(n) : tools::RalStoredStart(position(n)));
    }
    ral.append(kCount, '\0');
    Files().WriteText("ENGLISH.RAL", ral);
    Files().WriteExitInfo(
        [](ExitInfo& e) {
          e.set(ExitInfo::baud, std::uint16_t{2400});
          e.User().set(UserRecord::name, ReliabilityBbs::CallerName(1));
          e.User().set(UserRecord::dateFormat, std::uint8_t{4});
        },
        ReliabilityBbs::DropFile(1));

    auto door = StartAtFirstPage();
    door->Send("Q");
    const DoorResult result = door->Wait(std::chrono::seconds(20));
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_NE(result.callerReceived.find(" " + today + "\r\n"), std::string::npos) << result.callerReceived;
    EXPECT_TRUE(DropFileWrittenBack());
  }
}

// The door cannot create files in its own directory (read-only, also for a door run as root).
// A table already there
// is shown; building one fails as a run-time error that the log names. Either way the drop
// file goes back and the table and the BBS's files stay as they were.
TEST_F(ReliabilityFaults, ProgramDirectoryWhereNothingCanBeCreated) {
  const std::string table = bbs_.ExpectedTable();
  const std::string userOn = Files().ReadFile("USERON.BBS");
  struct Case {
    const char* name;
    bool tablePresent;
  };
  for (const Case c : {Case{"table present", true}, Case{"table missing", false}}) {
    SCOPED_TRACE(c.name);
    Files().WriteText("RA.LOG", "");  // the BBS log is there (a read-only directory keeps it)
    if (c.tablePresent) {
      Files().WriteText("TOLVEN.DAT", table);
    } else {
      std::filesystem::remove(Files().Path("TOLVEN.DAT"));
    }
    ::chmod(Files().Dir().c_str(), 0555);
    DoorProcessOptions options = bbs_.Door(1);
    options.withFileModesForRoot = true;
    DoorProcess door(options);
    const bool listShown = door.WaitForCallerText(PageMarker(1));
    for (int page = 2; listShown && page <= kPages; ++page) {
      door.Send(">");
      door.WaitForCallerText(PageMarker(page));
    }
    door.Send("Q");
    const DoorResult result = door.Wait(std::chrono::seconds(20));
    ::chmod(Files().Dir().c_str(), 0755);

    // The last call is a first-time caller's, so the end rebuilds the table: that fails too.
    EXPECT_EQ(listShown, c.tablePresent);
    if (c.tablePresent) {
      EXPECT_TRUE(ShowsWholeTable(result.callerReceived));
    }
    EXPECT_EQ(result.exitCode, 5) << result.standardError;
    // The door's line, then the file it could not create, on Linux, and why.
    EXPECT_TRUE(
        std::regex_search(bbs_.Log(), std::regex(R"(RA01 Runtime error 5 at [0-9A-F]{4}:[0-9A-F]{4} )"
                                                 R"(within door, back to the BBS\.\r\n)"
                                                 R"(> \S+ \S+ RA01 Z:\\\S+\\TOLVEN\.\$\d+ = /\S+/TOLVEN\.\$\d+: )"
                                                 R"(Permission denied\r\n)")))
        << bbs_.Log();
    EXPECT_TRUE(DropFileWrittenBack());
    EXPECT_EQ(Files().ReadFile("USERON.BBS"), userOn);
    EXPECT_EQ(Files().Exists("TOLVEN.DAT"), c.tablePresent);
    if (c.tablePresent) {
      EXPECT_EQ(Files().ReadFile("TOLVEN.DAT"), table);
    }
  }
}

}  // namespace
}  // namespace tolven::reliability
