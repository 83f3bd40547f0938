// The example doors, as built against the installed kit (build_examples.sh, once with
// find_package and once with pkg-config), each run as a BBS runs a door: in a node directory,
// the caller on a socket pair. Checked: what the caller receives and the drop file written back.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console_wire.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/board_drop_files.h"
#include "tests/support/door_process.h"
#include "tests/support/terminal_oracle.h"

namespace tolven {
namespace {

using test_support::BbsFixture;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::DoorResult;
using test_support::ExitInfo;
using test_support::RunDoorProcess;

// A node with an English caller on a remote call (2400 bps on COM1) with `timeLeft` minutes left.
class ExampleDoor : public ::testing::TestWithParam<std::string> {
 protected:
  void WriteBoard(std::uint16_t timeLeft = 60) {
    bbs_.WriteConfig();
    bbs_.WriteModem();
    bbs_.WriteRal("ENGLISH.RAL", std::vector<test_support::LanguageText>{{0, "Yes"}});
    bbs_.WriteLanguage({{.name = "English", .ralFile = bbs_.DosPath("ENGLISH.RAL")}});
    bbs_.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
    bbs_.WriteExitInfo([&](ExitInfo& e) {
      e.set(ExitInfo::baud, std::uint16_t{2400});
      e.set(ExitInfo::timeLeft, timeLeft);
    });
    bbs_.WriteDorInfo(1);
  }
  // The example `name` as this test's build made it.
  DoorProcessOptions Example(const std::string& name, std::vector<std::string> args = {}) const {
    return {.program = TOLVEN_BINARY_DIR "/kit-test/" + GetParam() + "/" + name + "/" + name,
            .args = std::move(args),
            .workingDir = bbs_.Dir(),
            .env = {{"RA", bbs_.Dos()}}};
  }
  ExitInfo WrittenBack() const { return bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS").at(0); }

  BbsFixture bbs_;
};

TEST_P(ExampleDoor, HelloGreetsInColourWarnsOfTheTimeAndEndsOnItsKey) {
  struct Case {
    std::uint16_t timeLeft;
    bool warned;
  };
  for (const Case c : {Case{3, true}, Case{60, false}}) {
    SCOPED_TRACE(c.timeLeft);
    WriteBoard(c.timeLeft);
    // A key outside the prompt's set does nothing; A greets again, Q ends.
    const DoorResult result = RunDoorProcess(Example("hello"), "xaq");
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    const std::string& caller = result.callerReceived;
    // Yellow, then the first name in bright white, centred as the line shows (39 characters).
    const std::string greeting = "\x1B[1;33mHello, \x1B[37mJohn\x1B[33m! Welcome to the hello door.";
    EXPECT_NE(caller.find("\x1B[21C" + greeting), std::string::npos) << caller;
    EXPECT_NE(caller.find("from \x1B[1;36mSpringfield\x1B[0m and have \x1B[1m" + std::to_string(c.timeLeft) +
                          "\x1B[0m minutes left."),
              std::string::npos)
        << caller;
    EXPECT_EQ(caller.find("Only 3 minutes left in this call!") != std::string::npos, c.warned) << caller;
    const std::size_t prompt = caller.find("for another greeting");
    const std::size_t again = caller.find(greeting, prompt);
    EXPECT_NE(again, std::string::npos) << caller;
    EXPECT_NE(caller.find("Goodbye!", again), std::string::npos) << caller;
    EXPECT_EQ(caller.find('x', prompt), std::string::npos) << caller;
    EXPECT_EQ(WrittenBack().get(ExitInfo::timeLeft), c.timeLeft);
    EXPECT_NE(WrittenBack().get(ExitInfo::writtenAt), "");
  }
}

// Keys the sysop types on a console attached to node 1 of the door's console directory.
class AttachedConsole {
 public:
  explicit AttachedConsole(const std::string& socketPath) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    Send(platform::wire::Type::Attach, "");
  }
  ~AttachedConsole() { ::close(fd_); }
  AttachedConsole(const AttachedConsole&) = delete;
  AttachedConsole& operator=(const AttachedConsole&) = delete;
  bool Connected() const { return connected_; }
  void Type(std::string_view keys) { Send(platform::wire::Type::Keys, keys); }

 private:
  void Send(platform::wire::Type type, std::string_view payload) {
    std::string message;
    platform::wire::Append(message, type, payload);
    EXPECT_EQ(::send(fd_, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  }
  int fd_ = -1;
  bool connected_ = false;
};

// In a door built on the kit, Alt-C on the sysop's keyboard (here an attached console's) starts
// the chat; the door goes on where it was after the sysop's Escape.
TEST_P(ExampleDoor, AltCChatsWithTheCallerOfAKitDoor) {
  WriteBoard();
  DoorProcessOptions options = Example("hello");
  options.env["DOOR_CONSOLE_DIR"] = bbs_.Path("consoles");
  DoorProcess door(std::move(options));
  ASSERT_TRUE(door.WaitForCallerText("for another greeting")) << door.CallerReceived();
  AttachedConsole console(bbs_.Path("consoles") + "/node1.sock");
  ASSERT_TRUE(console.Connected());
  console.Type(std::string("\0\x2E", 2));
  ASSERT_TRUE(door.WaitForCallerText("The sysop is here to chat with you.")) << door.CallerReceived();
  console.Type("Hi");
  ASSERT_TRUE(door.WaitForCallerText("Hi")) << door.CallerReceived();
  door.Send("hello");
  ASSERT_TRUE(door.WaitForCallerText("hello")) << door.CallerReceived();
  console.Type("\x1B");
  ASSERT_TRUE(door.WaitForCallerText("The chat has ended.")) << door.CallerReceived();
  door.Send("q");
  const DoorResult result = door.Wait();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string& caller = result.callerReceived;
  EXPECT_NE(caller.find("Goodbye!"), std::string::npos) << caller;
}

class OnelinersDoor : public ExampleDoor {
 protected:
  void SetUp() override { WriteBoard(); }
  DoorProcessOptions Wall() const { return Example("oneliners", {bbs_.DosPath("WALL.TXT")}); }
};

TEST_P(OnelinersDoor, ShowsTheLastTenLinesAsTypedAndAddsTheCallersLine) {
  std::string wall;
  for (int n = 1; n <= 11; ++n) wall += "Ann: line " + std::to_string(n) + "\r\n";
  wall += "Bob: `S no\x18 codes\r\n";
  bbs_.WriteText("WALL.TXT", wall);

  // The caller mistypes once and corrects it with backspace.
  const DoorResult result = RunDoorProcess(Wall(), "Hi `F12:x\bthere\r");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string& caller = result.callerReceived;
  EXPECT_EQ(caller.find("line 2\x1B"), std::string::npos) << caller;
  EXPECT_NE(caller.find("Ann: line 3\x1B[0m\r"), std::string::npos) << caller;
  EXPECT_NE(caller.find("Ann: line 11\x1B[0m\r"), std::string::npos) << caller;
  // Another caller's codes are shown, not acted on.
  EXPECT_NE(caller.find("Bob: `S no codes"), std::string::npos) << caller;
  EXPECT_EQ(caller.find("\x1B[2J", caller.find("The wall")), std::string::npos) << caller;
  // The echo of the line reader, with the backspace undone on the caller's screen.
  EXPECT_NE(caller.find("Hi `F12:x\b \bthere\r\n"), std::string::npos) << caller;
  EXPECT_NE(caller.find("Your line is on the wall."), std::string::npos) << caller;
  EXPECT_EQ(bbs_.ReadFile("WALL.TXT"), wall + "John Smith: Hi `F12:there\r\n");
  EXPECT_NE(WrittenBack().get(ExitInfo::writtenAt), "");
}

TEST_P(OnelinersDoor, StartsTheWallAndLeavesItAloneForAnEmptyLine) {
  for (const std::string line : {"  \r", "First!\r"}) {
    const DoorResult result = RunDoorProcess(Wall(), line);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
  }
  EXPECT_EQ(bbs_.ReadFile("WALL.TXT"), "John Smith: First!\r\n");
}

// Another node holds the wall while the caller's line is to be added: the door tries for a
// while, then tells the caller; the wall stays as it was.
TEST_P(OnelinersDoor, TellsTheCallerWhenAnotherNodeHoldsTheWall) {
  bbs_.WriteText("WALL.TXT", "Ann: hello\r\n");
  DoorProcess door(Wall());
  ASSERT_TRUE(door.WaitForCallerText("Your line")) << door.CallerReceived();
  const int held = ::open(bbs_.Path("WALL.TXT").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  door.Send("mine\r");
  const DoorResult result = door.Wait();
  ::close(held);
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_NE(result.callerReceived.find("The wall is busy, please try again later."), std::string::npos)
      << result.callerReceived;
  EXPECT_EQ(bbs_.ReadFile("WALL.TXT"), "Ann: hello\r\n");
}

// The program the runner starts: it notes its arguments, greets the caller on the link it
// inherits and takes 18 minutes from the caller's time in the drop file.
constexpr const char* kChildProgram = R"sh(#!/bin/sh
printf '%s\n' "$@" > ARGS.TXT
fd=${DOOR_COM1#fd:}
eval "printf 'child on the line\r\n' >&${fd%%,*}"
exec python3 -c "import struct; f = open('EXITINFO.BBS', 'r+b'); f.seek(1293); f.write(struct.pack('<H', 42))"
)sh";

// A board that writes only DOOR32.SYS, its handle the caller's socket: no CONFIG.RA, no
// EXITINFO.BBS, and the kit door runs on the runtime's built-in settings.
TEST_P(ExampleDoor, HelloRunsOnABoardThatWritesOnlyDoor32Sys) {
  test_support::BoardCallerFields caller;
  caller.name = "John Smith";
  caller.minutesLeft = 42;
  caller.handle = 3;
  test_support::WriteLines(bbs_.Path("door32.sys"), test_support::Door32Lines(caller));
  const std::string before = bbs_.ReadFile("door32.sys");
  DoorProcessOptions options = Example("hello");
  options.env.clear();
  options.callerVariable = "TOLVEN_TEST_UNUSED";  // DOOR_COM1 unset: the handle is the link
  const DoorResult result = RunDoorProcess(options, "q");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput << result.standardError;
  EXPECT_NE(result.callerReceived.find("\x1B[37mJohn\x1B[33m! Welcome to the hello door."), std::string::npos)
      << result.callerReceived;
  EXPECT_NE(result.callerReceived.find("42\x1B[0m minutes left."), std::string::npos) << result.callerReceived;
  EXPECT_NE(result.callerReceived.find("Goodbye!"), std::string::npos) << result.callerReceived;
  EXPECT_EQ(bbs_.ReadFile("door32.sys"), before);
  EXPECT_FALSE(bbs_.Exists("EXITINFO.BBS"));
}

TEST_P(ExampleDoor, RunnerStartsAProgramWithStarCodesAndTakesTheDropFileBack) {
  WriteBoard(60);
  bbs_.WriteText("CHILD.SH", kChildProgram);
  ASSERT_EQ(::chmod(bbs_.Path("CHILD.SH").c_str(), 0755), 0);

  const DoorResult result = RunDoorProcess(Example("runner", {bbs_.DosPath("CHILD.SH"), "*F", "*l", "*N", "*T", "*"}));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(bbs_.ReadFile("ARGS.TXT"), "John\nSmith\n1\n60\n*\n");
  const std::string& caller = result.callerReceived;
  const std::size_t started = caller.find(bbs_.DosPath("CHILD.SH") + " John Smith 1 60 *");
  const std::size_t child = caller.find("child on the line\r\n", started);
  const std::size_t back = caller.find("Welcome back, \x1B[37mJohn\x1B[33m. You have \x1B[37m42", child);
  EXPECT_NE(started, std::string::npos) << caller;
  EXPECT_NE(child, std::string::npos) << caller;
  EXPECT_NE(back, std::string::npos) << caller;
  EXPECT_EQ(WrittenBack().get(ExitInfo::timeLeft), 42);
}

TEST_P(ExampleDoor, RunnerWithoutAProgramSaysSoAndEndsWithCodeOne) {
  WriteBoard();
  const DoorResult result = RunDoorProcess(Example("runner"));
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.callerReceived.find("This door has no program to run"), std::string::npos) << result.callerReceived;
  EXPECT_NE(WrittenBack().get(ExitInfo::writtenAt), "");
}

// A SAUCE record as art tools append it: "SAUCE00", the title, the artist, the data and file
// types (1 and 1, Ctrl-A bytes) and `comments` lines in a COMNT block before it.
std::string Sauce(std::string_view title, int comments) {
  std::string record = "SAUCE00";
  record += std::string(title).append(35 - title.size(), ' ');
  record += "Ann Artist" + std::string(10, ' ');
  record += std::string(20, ' ') + "20270103" + std::string(4, '\0');
  record +=
      "\x01\x01"
      "\x50\x00\x1E\x00" +
      std::string(6, '\0');
  record += static_cast<char>(comments);
  record += std::string(128 - record.size(), '\0');
  std::string block;
  if (comments > 0) block = "COMNT" + std::string(static_cast<std::size_t>(comments) * 64, '~');
  return block + record;
}

// Thirty rows in colours: cursor moves, shaded blocks, rows of exactly 80 characters that wrap
// by themselves, a backtick that is part of the picture; then Ctrl-Z and the SAUCE record.
std::string Castle() {
  std::string art = "\x1B[0m";
  for (int row = 1; row <= 30; ++row) {
    art += "\x1B[1;3" + std::to_string(row % 7 + 1) + "m";
    if (row % 3 == 0) {
      for (int i = 0; i < 20; ++i) art += "\xDB\xB2\xB1\xB0";  // 80 columns: the row wraps
    } else {
      art +=
          "\x1B[" + std::to_string(row % 9 + 1) + "C\xDB\xDB tower " + std::to_string(row) + " `F12:\xB0\xB1\xB2\r\n";
    }
  }
  return art + "\x1B[0m\x1A" + Sauce("Castle", 2);
}

// A logo placed by cursor positions and moves; a SAUCE record and no Ctrl-Z before it.
std::string Logo() {
  return "\x1B[2J\x1B[5;10H\x1B[1;36mTOLVEN\x1B[12;30H\x1B[0;35mgallery\x1B[5A\x1B[20D\x1B[33m!\x1B[0m\r\n" +
         Sauce("Logo", 0);
}

int Count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class ArtviewDoor : public ExampleDoor {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test_support::TerminalOracleAvailable()) << "python3 with pyte is missing (scripts/test installs it)";
    WriteBoard();
    // The status line off and a caller's screen of 24 rows: the whole screen is the door's.
    bbs_.WriteExitInfo([](ExitInfo& e) {
      e.set(ExitInfo::baud, std::uint16_t{2400});
      e.set(ExitInfo::statusPage, std::uint8_t{10});
      e.User().set(test_support::UserRecord::screenLength, std::uint16_t{24});
    });
    bbs_.WriteText("CASTLE.ANS", Castle());
    bbs_.WriteText("LOGO.ANS", Logo());
  }
  // Waits until `text` has reached the caller `count` times, then compares the caller's
  // picture, as a BBS terminal shows it, with the local screen, cell by cell.
  void ExpectSamePicture(DoorProcess& door, std::string_view text, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Count(door.CallerReceived(), text) < count) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waiting for " << text;
      door.WaitForCallerText("\xFF\xFE never sent", std::chrono::milliseconds(20));
    }
    const std::string local = door.RequestScreenDump();
    ASSERT_FALSE(local.empty());
    const test_support::TerminalPicture caller = test_support::CallerPicture(door.CallerReceived());
    ASSERT_FALSE(caller.text.empty());
    EXPECT_EQ(test_support::PictureDifference(caller, local, door.DumpAttributes(), 25), "")
        << "caller:\n"
        << caller.text << "\nlocal:\n"
        << local;
  }
};

TEST_P(ArtviewDoor, ShowsTheArtAsTheLocalScreenShowsItPagedWhereTheScreenIsFull) {
  DoorProcess door(Example("artview", {bbs_.DosPath("CASTLE.ANS"), bbs_.DosPath("LOGO.ANS")}));
  ExpectSamePicture(door, "Your choice", 1);
  door.Send("1");
  // The castle's 30 rows fill the first page at row 24 of the caller's screen.
  ExpectSamePicture(door, "Continue? [Yes/no/=]", 1);
  door.Send("y");
  ExpectSamePicture(door, "Press any key", 1);
  door.Send(" ");
  ExpectSamePicture(door, "Your choice", 2);
  door.Send("2");
  ExpectSamePicture(door, "Press any key", 2);
  door.Send(" q");
  const DoorResult result = door.Wait();
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  const std::string& caller = result.callerReceived;
  // No SAUCE record, and the picture's own backticks as they are.
  EXPECT_EQ(caller.find("SAUCE00"), std::string::npos);
  EXPECT_EQ(caller.find("COMNT"), std::string::npos);
  EXPECT_EQ(caller.find("Ann Artist"), std::string::npos);
  EXPECT_EQ(Count(caller, " `F12:"), 20);
  EXPECT_EQ(Count(caller, "Continue? [Yes/no/=]"), 1);
  EXPECT_NE(caller.find("Thank you for visiting the gallery."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Builds, ExampleDoor, ::testing::Values("cmake", "pkgconfig"));
INSTANTIATE_TEST_SUITE_P(Builds, OnelinersDoor, ::testing::Values("cmake", "pkgconfig"));
INSTANTIATE_TEST_SUITE_P(Builds, ArtviewDoor, ::testing::Values("cmake", "pkgconfig"));

}  // namespace
}  // namespace tolven
