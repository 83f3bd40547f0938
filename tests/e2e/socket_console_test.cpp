// The sysop's console on a socket, as the sysop uses it: the tolven door runs headless on an
// `fd:` link with the caller on a socket pair that this test holds, and `tolven-console` lists
// it and attaches to it in panes of a private tmux server, where keys are typed with tmux.
// Beside that: who and what the socket refuses, and consoles that stop taking output (the
// door's own terminal on a pseudo-terminal nobody reads, an attached console that stops
// reading), which must never hold the door up.
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <fcntl.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/console_wire.h"
#include "platform/console/cp437.h"
#include "runtime/state/config_records.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/door_process.h"
#include "tests/support/list_board.h"
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

using namespace std::chrono_literals;
using test_support::BbsFixture;
using test_support::DoorProcess;
using test_support::DoorProcessOptions;
using test_support::Eventually;
using test_support::ExitInfo;
using test_support::Installed;
using test_support::LoggedCall;
using test_support::Output;
namespace wire = platform::wire;

constexpr std::string_view kHigh = "\x1b[1;36m";
constexpr std::string_view kNormal = "\x1b[0;36m";
constexpr int kNobody = 65534;

// What the caller receives when page `page` of 3 is complete.
std::string PageMarker(int page) {
  return " Page " + std::string(kHigh) + std::to_string(page) + std::string(kNormal) + " of " + std::string(kHigh) +
         "3 \r\n";
}

// The first 25 lines of a screen, without their trailing blanks.
std::vector<std::string> Picture(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; lines.size() < 25 && std::getline(in, line);) {
    lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The cells of a screen message as the dump shows them.
std::string DumpOf(const wire::ScreenPicture& picture) {
  std::string text;
  for (int y = 0; y < platform::kScreenRows; ++y) {
    for (int x = 0; x < platform::kScreenColumns; ++x) {
      platform::AppendUtf8(text, picture.cells[static_cast<std::size_t>(y * platform::kScreenColumns + x)].ch);
    }
    text += '\n';
  }
  return text;
}

// What an xterm-like terminal shows after `bytes` (libvterm), as 25 lines of 80.
std::string TerminalPicture(std::string_view bytes) {
  VTerm* terminal = vterm_new(25, 80);
  vterm_set_utf8(terminal, 1);
  VTermScreen* screen = vterm_obtain_screen(terminal);
  vterm_screen_reset(screen, 1);
  vterm_input_write(terminal, bytes.data(), bytes.size());
  std::string text;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, {.row = row, .col = column}, &cell);
      // The console draws code page 437 glyphs: back to their bytes, out as the dump has them.
      const char32_t c = cell.chars[0] == 0 ? U' ' : cell.chars[0];
      platform::AppendUtf8(text, platform::UnicodeToCp437(c).value_or('?'));
    }
    text += '\n';
  }
  vterm_free(terminal);
  return text;
}

// A console that the test plays itself: attaches (unless told not to) and then reads only
// when told to.
class RawConsole {
 public:
  explicit RawConsole(const std::string& path, bool attaches = true) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    std::string attach;
    wire::Append(attach, wire::Type::Attach);
    if (connected_ && attaches) connected_ = ::send(fd_, attach.data(), attach.size(), MSG_NOSIGNAL) > 0;
  }
  ~RawConsole() { ::close(fd_); }
  bool Connected() const { return connected_; }
  int Fd() const { return fd_; }

  // The door's first message (its info, or why it refuses), waiting for it a while.
  std::optional<wire::Message> First() {
    for (int attempt = 0; attempt < 200; ++attempt) {
      if (auto message = reader_.Next()) return message;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) return std::nullopt;
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    return std::nullopt;
  }

  // Reads everything there is now; false once the door has closed the connection.
  bool Drain() {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        continue;
      }
      while (auto message = reader_.Next()) {
        if (message->type == wire::Type::Screen) last_ = wire::DecodeScreen(message->payload);
      }
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
  // The door has closed the connection (seen without reading what is still queued).
  bool DoorClosed() const {
    pollfd p{fd_, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0;
  }
  std::string LastScreen() const { return last_ ? DumpOf(*last_) : std::string(); }

 private:
  int fd_ = -1;
  bool connected_ = false;
  wire::Reader reader_;
  std::optional<wire::ScreenPicture> last_;
};

class SocketConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Installed("tmux")) << "the console end-to-end tests need tmux";
    test_support::InstallListDoor(bbs_);
    bbs_.WriteControlFile(
        {bbs_.DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Visitor_10", "Member_50", "Sysop_255"});
    bbs_.WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""}});
    std::vector<LoggedCall> calls;
    for (int i = 1; i <= 30; ++i) {
      calls.push_back({.line = 1,
                       .name = "Caller " + std::to_string(i),
                       .city = "Springfield",
                       .speed = 2400,
                       .callCount = 10,
                       .logOn = "10:00",
                       .logOff = "10:15",
                       .attributes = 0});
    }
    bbs_.WriteCallLog(calls);
    consoleDir_ = bbs_.Path("consoles");
    tmux_ = "tmux -u -L tolven-console-" + std::to_string(::getpid()) + " -f /dev/null ";
  }
  void TearDown() override { Output(tmux_ + "kill-server 2>/dev/null"); }

  std::string SocketPath() const { return consoleDir_ + "/node1.sock"; }

  std::unique_ptr<DoorProcess> StartDoor(const std::string& consoleDir,
                                         std::map<std::string, std::string> moreEnv = {}) {
    DoorProcessOptions options{.program = bbs_.Path("tolven"),
                               .args = {},
                               .workingDir = bbs_.Dir(),
                               .env = {{"RA", bbs_.Dos()}, {"DOOR_CONSOLE_DIR", consoleDir}}};
    options.env.merge(moreEnv);
    auto door = std::make_unique<DoorProcess>(std::move(options));
    EXPECT_TRUE(door->WaitForCallerText(PageMarker(1))) << door->CallerReceived();
    return door;
  }
  std::unique_ptr<DoorProcess> StartDoor() { return StartDoor(consoleDir_); }

  static std::string ConsoleCommand(const std::string& arguments, const std::string& dir,
                                    const std::string& program = TOLVEN_BINARY_DIR "/tolven-console") {
    return "env DOOR_CONSOLE_DIR='" + dir + "' LANG=C.UTF-8 '" + program + "' " + arguments;
  }
  std::string List() const { return Output(ConsoleCommand("", consoleDir_) + " 2>&1"); }

  // Attaches a console to node 1 in a tmux session `name` of 80 x 27; what it says as it
  // ends stays in the pane.
  void Attach(const std::string& name) {
    bbs_.WriteText("attach.sh", ConsoleCommand("1", consoleDir_) + "\necho \"[console ended $?]\"\nsleep 600\n");
    ASSERT_EQ(Output(tmux_ + "new-session -d -s " + name + " -x 80 -y 27 'sh " + bbs_.Path("attach.sh") + "' 2>&1"),
              "");
  }
  std::string Pane(const std::string& name) const { return Output(tmux_ + "capture-pane -p -t " + name); }
  void Keys(const std::string& name, const std::string& keys) const {
    Output(tmux_ + "send-keys -t " + name + " " + keys);
  }
  bool PaneShows(const std::string& name, std::string_view text) const {
    return Eventually([&] { return Pane(name).find(text) != std::string::npos; });
  }
  // The pane shows the door's local screen as its dump has it.
  bool ShowsDoorScreen(const std::string& name, DoorProcess& door) {
    return Eventually([&] { return Picture(Pane(name)) == Picture(door.RequestScreenDump()); });
  }
  std::string Explain(const std::string& name, DoorProcess& door) {
    return "pane:\n" + Joined(Picture(Pane(name))) + "door:\n" + door.RequestScreenDump();
  }

  ExitInfo DropFile() const { return bbs_.ReadRecords<ExitInfo>("EXITINFO.BBS").front(); }
  std::filesystem::file_time_type DropFileTime() const {
    return std::filesystem::last_write_time(bbs_.Path("EXITINFO.BBS"));
  }

  // Pages the caller forward and back `flips` times, each page arriving in full.
  void Page(DoorProcess& door, int flips) {
    for (int i = 0; i < flips; ++i) {
      const bool forward = i % 2 == 0;
      door.Send(forward ? ">" : "<");
      ASSERT_TRUE(WaitForNth(door, PageMarker(forward ? 2 : 1), i / 2 + (forward ? 1 : 2)))
          << "page flip " << i << " did not reach the caller";
    }
  }
  static bool WaitForNth(DoorProcess& door, const std::string& text, int n) {
    return Eventually([&] {
      door.WaitForCallerText("\xFF\xFE never sent", 10ms);
      int count = 0;
      for (std::size_t at = door.CallerReceived().find(text); at != std::string::npos;
           at = door.CallerReceived().find(text, at + 1)) {
        ++count;
      }
      return count >= n;
    });
  }

  BbsFixture bbs_;
  std::string consoleDir_;
  std::string tmux_;
};

TEST_F(SocketConsoleTest, ListAttachKeysDetachAndTheDoorsEnd) {
  auto door = StartDoor();
  const std::string listing = List();
  EXPECT_NE(listing.find("Node  Caller"), std::string::npos) << listing;
  EXPECT_NE(listing.find("1     John Smith"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Using a door created with BOLK v3.00        60  "), std::string::npos) << listing;
  struct stat info {};
  ASSERT_EQ(::lstat(SocketPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::lstat(consoleDir_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  door->WaitForCallerText("\xFF\xFE never sent", 300ms);
  const std::string callerBefore = door->CallerReceived();
  Attach("one");
  ASSERT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  EXPECT_NE(Pane("one").find("Page 1 of 3"), std::string::npos);
  EXPECT_NE(Pane("one").find("Ctrl-] then d detaches"), std::string::npos);
  Attach("two");
  ASSERT_TRUE(ShowsDoorScreen("two", *door)) << Explain("two", *door);

  // Keys from either console are the door's local keys, and both see what they do.
  Keys("one", "F2");
  ASSERT_TRUE(PaneShows("two", "Voice#:")) << Pane("two");
  EXPECT_NE(door->RequestScreenDump().find("Voice#:"), std::string::npos);
  Keys("two", "Up");
  ASSERT_TRUE(PaneShows("one", "Time: 61 mins")) << Pane("one");
  EXPECT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  EXPECT_TRUE(ShowsDoorScreen("two", *door)) << Explain("two", *door);

  Keys("two", "C-] d");
  ASSERT_TRUE(PaneShows("two", "Detached from node 1; the door goes on.\n[console ended 0]")) << Pane("two");
  // Attaching, the status keys and detaching sent the caller nothing.
  door->WaitForCallerText("\xFF\xFE never sent", 300ms);
  EXPECT_EQ(door->CallerReceived(), callerBefore);

  door->Send(">");
  ASSERT_TRUE(door->WaitForCallerText(PageMarker(2)));
  EXPECT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  EXPECT_NE(Pane("one").find("Page 2 of 3"), std::string::npos);

  Keys("one", "M-h");
  const auto result = door->Wait(10s);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(bbs_.ReadFile("RA.LOG").find("Carrier lost."), std::string::npos);
  EXPECT_EQ(static_cast<int>(DropFile().get(ExitInfo::timeLeft)), 61);
  EXPECT_TRUE(PaneShows("one", "The door on node 1 has ended.\n[console ended 0]")) << Pane("one");
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

// The console's own chat key starts the sysop's chat with the caller: both sides type, the
// console and the caller see it, and Escape from the console ends it.
TEST_F(SocketConsoleTest, TheConsolesChatKeyChatsWithTheCaller) {
  auto door = StartDoor();
  Attach("one");
  ASSERT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  EXPECT_NE(Pane("one").find("c chats with the caller"), std::string::npos) << Pane("one");
  Keys("one", "C-] c");
  ASSERT_TRUE(door->WaitForCallerText("The sysop is here to chat with you.")) << door->CallerReceived();
  Keys("one", "h e y");
  ASSERT_TRUE(door->WaitForCallerText("hey")) << door->CallerReceived();
  door->Send("hello sysop");
  ASSERT_TRUE(PaneShows("one", "heyhello sysop")) << Pane("one");
  // The caller's Escape is text of the chat; the sysop's ends it.
  door->Send("\x1B");
  Keys("one", "Escape");
  ASSERT_TRUE(door->WaitForCallerText("The chat has ended.")) << door->CallerReceived();
  Keys("one", "M-h");
  EXPECT_EQ(door->Wait(10s).exitCode, 0);
}

TEST_F(SocketConsoleTest, AltJOnAHeadlessNodeRunsAShellOnTheConsolesTerminalUntilItsConsoleLeaves) {
  auto door = StartDoor();
  Attach("one");
  ASSERT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  const std::vector<std::string> before = Picture(door->RequestScreenDump());
  Keys("one", "M-j");
  // The console has handed its terminal to the shell.
  ASSERT_TRUE(Eventually([&] { return Pane("one").find("Page 1 of 3") == std::string::npos; })) << Pane("one");
  Keys("one", "'echo shell-$((6*7))' Enter");
  ASSERT_TRUE(PaneShows("one", "shell-42")) << Pane("one");
  Keys("one", "'exit' Enter");
  // The door's screen is back, as it was apart from the shell's lines for the caller.
  ASSERT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  EXPECT_NE(Pane("one").find("Page 1 of 3"), std::string::npos) << Pane("one");
  EXPECT_EQ(Picture(door->RequestScreenDump())[23], before[23]);
  // A shell the last console leaves is hung up, so the door goes on without its sysop.
  Keys("one", "M-j");
  ASSERT_TRUE(Eventually([&] { return Pane("one").find("Page 1 of 3") == std::string::npos; })) << Pane("one");
  Keys("one", "C-] d");
  ASSERT_TRUE(PaneShows("one", "[console ended 0]")) << Pane("one");
  door->Send(">");
  EXPECT_TRUE(door->WaitForCallerText(PageMarker(2)));
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

TEST_F(SocketConsoleTest, AProgramOfAFunctionKeyWritesOnTheLocalScreenAndTheConsole) {
  bbs_.WriteConfig([](test_support::BbsConfig& c) { c.set(state::FunctionKey(1), "Z:\\bin\\echo from-the-program"); });
  auto door = StartDoor();
  Attach("one");
  ASSERT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  door->WaitForCallerText("\xFF\xFE never sent", 200ms);
  const std::size_t callerBefore = door->CallerReceived().size();
  Keys("one", "M-F1");
  ASSERT_TRUE(Eventually([&] { return door->RequestScreenDump().find("from-the-program") != std::string::npos; }))
      << door->RequestScreenDump();
  EXPECT_TRUE(ShowsDoorScreen("one", *door)) << Explain("one", *door);
  // The program wrote to the screen, not to the caller.
  door->WaitForCallerText("\xFF\xFE never sent", 200ms);
  EXPECT_EQ(door->CallerReceived().substr(callerBefore).find("from-the-program"), std::string::npos);
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

TEST_F(SocketConsoleTest, ADirectoryOthersMayUseIsRefusedWithAClearMessage) {
  // The door's user owns the first; the second belongs to another user (as an ordinary user,
  // the root directory does).
  ASSERT_EQ(::mkdir(bbs_.Path("open").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(bbs_.Path("open").c_str(), 0777), 0);
  std::string foreign = "/";
  if (::geteuid() == 0) {
    foreign = bbs_.Path("foreign");
    ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(::chown(foreign.c_str(), kNobody, kNobody), 0);
  }
  const struct {
    std::string dir, why;
  } cases[] = {
      {bbs_.Path("open"), "is open to other users (mode 0777; it must be 0700)"},
      {foreign, "belongs to another user (uid " + std::to_string(::geteuid() == 0 ? kNobody : 0) + ")"},
  };
  for (const auto& c : cases) {
    auto door = StartDoor(c.dir);
    door->HangUp();
    const auto result = door->Wait();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardError.find("No console socket: " + c.dir + " " + c.why + "; the door runs without it."),
              std::string::npos)
        << result.standardError;
    EXPECT_FALSE(std::filesystem::exists(c.dir + "/node1.sock"));
  }
}

TEST_F(SocketConsoleTest, AStaleSocketIsReplacedAndASecondDoorOnTheNodeRunsWithoutOne) {
  ASSERT_EQ(::mkdir(consoleDir_.c_str(), 0700), 0);
  {
    // What a killed door leaves: a socket nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", SocketPath().c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  auto first = StartDoor();
  EXPECT_NE(List().find("1     John Smith"), std::string::npos);

  auto second = StartDoor();
  second->HangUp();
  const auto result = second->Wait();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.standardError.find("No console socket: another door on node 1 already offers its console on " +
                                      SocketPath()),
            std::string::npos)
      << result.standardError;
  // The second door left the first one's socket alone.
  const std::string listing = List();
  EXPECT_NE(listing.find("1     John Smith"), std::string::npos) << listing;
  first->HangUp();
  EXPECT_EQ(first->Wait().exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

// What a client of user `uid` reads first from the socket at `path` ("" when nothing).
std::string FirstMessageAs(uid_t uid, const std::string& path) {
  int pipe[2];
  if (::pipe(pipe) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0) ::_exit(1);
    RawConsole client(path, false);
    std::string text;
    if (const auto first = client.First()) text = static_cast<char>(first->type) + first->payload;
    (void)!::write(pipe[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string text = test_support::ReadAvailable(pipe[0], 10000, 200);
  ::close(pipe[0]);
  ::waitpid(child, nullptr, 0);
  return text;
}

// The door checks who connects: the socket reached from a directory anyone may enter, and
// writable by all, still turns another user away. tolven-console itself does not even look
// in a directory that is not its user's alone.
TEST_F(SocketConsoleTest, AClientOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
  ASSERT_TRUE(Installed("setpriv")) << "setpriv is needed to run a client as user nobody";
  auto door = StartDoor();
  char reachable[] = "/tmp/tolven-reach-XXXXXX";
  ASSERT_NE(::mkdtemp(reachable), nullptr);
  ASSERT_EQ(::chmod(reachable, 0755), 0);
  const std::string link = std::string(reachable) + "/node1.sock";
  ASSERT_EQ(::link(SocketPath().c_str(), link.c_str()), 0);
  ASSERT_EQ(::chmod(link.c_str(), 0666), 0);
  const std::string program = std::string(reachable) + "/tolven-console";
  std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven-console", program);
  const std::string asNobody =
      "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) + " --clear-groups ";
  const std::string first = FirstMessageAs(kNobody, link);
  const std::string listing = Output(asNobody + ConsoleCommand("", reachable, program) + " 2>&1");
  const std::string attach = Output(asNobody + ConsoleCommand("1", reachable, program) + " 2>&1; echo \"[exit $?]\"");
  std::filesystem::remove_all(reachable);
  EXPECT_EQ(first, "Nnode 1 belongs to another user: only that user and root may attach");
  const std::string refused = "tolven-console: refused " + std::string(reachable) +
                              ": it belongs to root (uid 0), not to nobody (uid " + std::to_string(kNobody) + ")";
  EXPECT_NE(listing.find(refused), std::string::npos) << listing;
  EXPECT_NE(attach.find(refused), std::string::npos) << attach;
  EXPECT_NE(attach.find("[exit 1]"), std::string::npos) << attach;
  door->Send(">");
  EXPECT_TRUE(door->WaitForCallerText(PageMarker(2)));
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

TEST_F(SocketConsoleTest, AnAttachedConsoleThatStopsReadingNeverHoldsTheDoorUp) {
  auto door = StartDoor();
  RawConsole resumes(SocketPath());
  RawConsole stuck(SocketPath());
  ASSERT_TRUE(resumes.Connected() && stuck.Connected());
  // Neither reads while the caller pages: every page still arrives in full.
  Page(*door, 30);
  // Drained again, the console gets the screen as it is now.
  ASSERT_TRUE(Eventually([&] {
    resumes.Drain();
    return Picture(resumes.LastScreen()) == Picture(door->RequestScreenDump());
  })) << resumes.LastScreen();
  // The one that never reads is disconnected after a few seconds; the other stays.
  EXPECT_TRUE(Eventually([&] { return stuck.DoorClosed(); }, 20s));
  EXPECT_FALSE(resumes.DoorClosed());
  // A stuck console does not hold up the end either.
  RawConsole stuckAtEnd(SocketPath());
  Page(*door, 6);
  const auto before = DropFileTime();
  std::this_thread::sleep_for(10ms);
  door->Signal(SIGTERM);
  const auto result = door->Wait(5s);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_GT(DropFileTime(), before);
}

// The door's own console on a pseudo-terminal that nobody reads, as a frozen terminal window is.
TEST_F(SocketConsoleTest, AFrozenTerminalNeverHoldsTheDoorUp) {
  int link[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, link), 0);
  const std::string dump = bbs_.Path("screen.txt");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(link[1], 3);
    if (::chdir(bbs_.Dir().c_str()) != 0) _exit(127);
    ::setenv("RA", bbs_.Dos().c_str(), 1);
    ::setenv("TERM", "xterm", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("DOOR_CONSOLE", "tty", 1);
    ::setenv("DOOR_CONSOLE_DIR", "off", 1);
    ::setenv("DOOR_COM1", "fd:3", 1);
    ::setenv("DOOR_SCREEN_DUMP", dump.c_str(), 1);
    ::execl("./tolven", "./tolven", static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(link[1]);
  const auto before = DropFileTime();
  std::string caller;
  auto waitForCaller = [&](const std::string& text, int n) {
    return Eventually([&] {
      char buffer[65536];
      for (ssize_t got; (got = ::recv(link[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
        caller.append(buffer, static_cast<std::size_t>(got));
      }
      int count = 0;
      for (std::size_t at = caller.find(text); at != std::string::npos; at = caller.find(text, at + 1)) ++count;
      return count >= n;
    });
  };
  ASSERT_TRUE(waitForCaller(PageMarker(1), 1)) << "the door did not start";
  // Far more pictures than the terminal holds; each page still reaches the caller.
  for (int i = 0; i < 40; ++i) {
    const bool forward = i % 2 == 0;
    ASSERT_EQ(::send(link[0], forward ? ">" : "<", 1, 0), 1);
    ASSERT_TRUE(waitForCaller(PageMarker(forward ? 2 : 1), i / 2 + (forward ? 1 : 2))) << "page flip " << i;
  }
  // The terminal drains again and shows the screen as it is now.
  std::string drawn;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  auto drain = [&] {
    char buffer[65536];
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;) {
      drawn.append(buffer, static_cast<std::size_t>(got));
    }
  };
  ::kill(child, SIGUSR1);
  ASSERT_TRUE(Eventually([&] {
    drain();
    std::ifstream in(dump);
    std::stringstream now;
    now << in.rdbuf();
    return !now.str().empty() && Picture(TerminalPicture(drawn)) == Picture(now.str());
  })) << Joined(Picture(TerminalPicture(drawn)));
  // Frozen once more, SIGTERM ends the door at once and the drop file goes back.
  ::send(link[0], ">", 1, 0);
  std::this_thread::sleep_for(10ms);
  ::kill(child, SIGTERM);
  int status = 0;
  const bool ended = Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5s);
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ::close(master);
  ::close(link[0]);
  ASSERT_TRUE(ended) << "SIGTERM did not end the door";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_GT(DropFileTime(), before);
}

// A figure of /proc/PID/status ("VmRSS" in kB), 0 when it cannot be read.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// The processor time a process has used, in clock ticks (user and system).
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

// A console that sends frames without end, each read of the door ending inside one, and keys
// by the thousand: the door holds a read's worth of its bytes and a keyboard buffer of its
// keys, and the caller's next key is answered at once.
TEST_F(SocketConsoleTest, AConsoleThatFloodsTheDoorIsHeldToAReadAndAKeyboardBuffer) {
  // Under AddressSanitizer freed memory waits in its quarantine (256 MiB by default) before it
  // is used again; a small one keeps the door's resident memory what the door itself holds.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  auto door =
      StartDoor(consoleDir_, {{"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":quarantine_size_mb=4"}});
  const long before = StatusKb(door->Pid(), "VmRSS");
  RawConsole flood(SocketPath());
  ASSERT_TRUE(flood.Connected());
  std::string frames;
  wire::Append(frames, wire::Type::Typed, std::string(wire::kMaxPayload, 't'));
  wire::Append(frames, wire::Type::Keys, std::string(wire::kMaxPayload, 'x'));
  const auto until = std::chrono::steady_clock::now() + 4s;
  std::size_t sent = 0, at = 0;
  while (std::chrono::steady_clock::now() < until) {
    pollfd room{flood.Fd(), POLLOUT, 0};
    if (::poll(&room, 1, 50) <= 0) continue;
    const std::size_t piece = std::min<std::size_t>(5000, frames.size() - at);
    const ssize_t n = ::send(flood.Fd(), frames.data() + at, piece, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) continue;
    sent += static_cast<std::size_t>(n);
    at = (at + static_cast<std::size_t>(n)) % frames.size();
  }
  const long after = StatusKb(door->Pid(), "VmRSS");
  EXPECT_GT(sent, 1u << 20) << "the door took too little to show anything";
  EXPECT_LT(after - before, 32 * 1024) << "resident kB before " << before << ", after " << after;
  door->Send(">");
  EXPECT_TRUE(door->WaitForCallerText(PageMarker(2))) << door->CallerReceived();
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

// Connections that never attach: the door takes kMaxConsoles of them and refuses the next with
// a reason, and closes the idle ones after a while; an attached console stays.
TEST_F(SocketConsoleTest, IdleConnectionsAreCappedAndClosed) {
  auto door = StartDoor();
  RawConsole attached(SocketPath());
  ASSERT_TRUE(attached.Connected());
  std::vector<std::unique_ptr<RawConsole>> idle;
  std::vector<std::string> answers;
  for (int i = 0; i < 20; ++i) {
    idle.push_back(std::make_unique<RawConsole>(SocketPath(), false));
    const auto first = idle.back()->First();
    answers.push_back(!first ? "nothing" : first->type == wire::Type::Refused ? first->payload : "info");
  }
  const std::size_t taken = static_cast<std::size_t>(std::count(answers.begin(), answers.end(), "info"));
  EXPECT_EQ(taken, 15u) << "the attached console and 15 idle ones make 16";
  EXPECT_EQ(answers.back(), "node 1 has 16 consoles connected already, as many as it takes");
  EXPECT_TRUE(Eventually([&] { return idle.front()->DoorClosed(); }, 30s));
  EXPECT_FALSE(attached.DoorClosed());
  RawConsole later(SocketPath(), false);
  const auto first = later.First();
  EXPECT_TRUE(first && first->type == wire::Type::Info) << "room again once the idle ones are gone";
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

// At the descriptor limit the door cannot accept a console that waits: it rests from
// accepting instead of finding it waiting at every wait (which spun a core), and serves its
// caller; once descriptors are free again the console is let in.
TEST_F(SocketConsoleTest, AtTheDescriptorLimitTheDoorNeitherSpinsNorStops) {
  auto door = StartDoor();
  door->WaitForCallerText("\xFF\xFE never sent", 300ms);
  const std::string fds = "/proc/" + std::to_string(door->Pid()) + "/fd";
  const auto open = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator(fds), {}));
  rlimit roomy{};
  ASSERT_EQ(::prlimit(door->Pid(), RLIMIT_NOFILE, nullptr, &roomy), 0) << std::strerror(errno);
  rlimit tight{open, roomy.rlim_max};
  ASSERT_EQ(::prlimit(door->Pid(), RLIMIT_NOFILE, &tight, nullptr), 0) << std::strerror(errno);
  RawConsole waiting(SocketPath(), false);
  ASSERT_TRUE(waiting.Connected());
  std::this_thread::sleep_for(500ms);
  const long ticks = CpuTicks(door->Pid());
  std::this_thread::sleep_for(3s);
  const long used = CpuTicks(door->Pid()) - ticks;
  EXPECT_LT(used, ::sysconf(_SC_CLK_TCK)) << "the door used " << used << " ticks in 3 s waiting";
  ASSERT_EQ(::prlimit(door->Pid(), RLIMIT_NOFILE, &roomy, nullptr), 0);
  const auto first = waiting.First();
  EXPECT_TRUE(first && first->type == wire::Type::Info);
  door->Send(">");
  EXPECT_TRUE(door->WaitForCallerText(PageMarker(2))) << door->CallerReceived();
  door->HangUp();
  EXPECT_EQ(door->Wait().exitCode, 0);
}

// A board of its own for a door run as user `uid`, its call log of callers named `prefix` N.
std::unique_ptr<BbsFixture> BoardOfUser(uid_t uid, const std::string& prefix) {
  auto board = std::make_unique<BbsFixture>();
  test_support::InstallListDoor(*board);
  board->WriteControlFile({board->DosPath("USERS.BBS"), "Sysop Sam", "N", "3", "11", "9", "14", "Member_50"});
  board->WriteUsers({{.name = "Ann Lee", .handle = "Annie", .security = 50, .location = ""}});
  std::vector<LoggedCall> calls;
  for (int i = 1; i <= 30; ++i) {
    calls.push_back({.line = 1, .name = prefix + " " + std::to_string(i), .city = "Springfield", .speed = 2400});
  }
  board->WriteCallLog(calls);
  Output("chown -R " + std::to_string(uid) + ":" + std::to_string(uid) + " '" + board->Dir() + "'");
  ::chmod(board->Dir().c_str(), 0755);
  return board;
}

// Run by root, tolven-console finds the doors of every user in their own directories: it lists
// the doors of two users with the user, attaches to either one named with -u, asks which when
// both run on the node asked for, and refuses a third user's directory that is open to others.
TEST_F(SocketConsoleTest, RootListsAndAttachesToTheDoorsOfEveryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "the doors of several users need root";
  ASSERT_TRUE(Installed("setpriv")) << "setpriv is needed to run doors as other users";
  constexpr uid_t kOther = 64102, kCareless = 64103;
  const std::string otherName = std::to_string(kOther);
  std::vector<std::string> dirs;
  for (uid_t uid : {static_cast<uid_t>(kNobody), kOther, kCareless}) {
    dirs.push_back("/tmp/tolven-" + std::to_string(uid));
    std::filesystem::remove_all(dirs.back());
  }
  std::filesystem::create_directory(dirs[2]);
  ::chown(dirs[2].c_str(), kCareless, kCareless);
  ::chmod(dirs[2].c_str(), 0755);
  struct UserDoor {
    std::unique_ptr<BbsFixture> board;
    std::unique_ptr<DoorProcess> door;
  };
  std::vector<UserDoor> doors;
  for (const auto& [uid, prefix] :
       {std::pair{static_cast<uid_t>(kNobody), "Nobodys Caller"}, {kOther, "Others Caller"}}) {
    UserDoor d{BoardOfUser(uid, prefix), nullptr};
    const std::string id = std::to_string(uid);
    DoorProcessOptions options{.program = "/usr/bin/setpriv",
                               .args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", d.board->Path("tolven")},
                               .workingDir = d.board->Dir(),
                               .env = {{"RA", d.board->Dos()}, {"DOOR_CONSOLE_DIR", ""}, {"XDG_RUNTIME_DIR", ""}}};
    d.door = std::make_unique<DoorProcess>(std::move(options));
    ASSERT_TRUE(d.door->WaitForCallerText(PageMarker(1))) << d.door->CallerReceived();
    doors.push_back(std::move(d));
  }
  const std::string root =
      "env -u DOOR_CONSOLE_DIR -u XDG_RUNTIME_DIR LANG=C.UTF-8 " TOLVEN_BINARY_DIR "/tolven-console ";
  ASSERT_TRUE(Eventually([&] {
    return std::filesystem::exists(dirs[0] + "/node1.sock") && std::filesystem::exists(dirs[1] + "/node1.sock");
  }));
  const std::string listing = Output(root + "2>&1");
  EXPECT_NE(listing.find("Node  Caller"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  User\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  nobody\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("  " + otherName + "\n"), std::string::npos) << listing;
  EXPECT_NE(
      listing.find("tolven-console: refused " + dirs[2] + ": it is open to other users (mode 0755; it must be 0700)"),
      std::string::npos)
      << listing;
  const std::string both = Output(root + "1 2>&1");
  EXPECT_NE(both.find("choose one with -u USER"), std::string::npos) << both;
  for (const auto& [user, caller] :
       {std::pair{std::string("nobody"), "Nobodys Caller"}, {otherName, "Others Caller"}}) {
    SCOPED_TRACE(user);
    bbs_.WriteText("attach-" + user + ".sh", root + "-u " + user + " 1\nsleep 600\n");
    ASSERT_EQ(Output(tmux_ + "new-session -d -s " + user + " -x 80 -y 27 'sh " + bbs_.Path("attach-" + user + ".sh") +
                     "' 2>&1"),
              "");
    EXPECT_TRUE(PaneShows(user, caller)) << Pane(user);
    EXPECT_TRUE(PaneShows(user, "Ctrl-] then d detaches")) << Pane(user);
  }
  EXPECT_EQ(Pane("nobody").find("Others Caller"), std::string::npos);
  for (UserDoor& d : doors) {
    d.door->HangUp();
    EXPECT_EQ(d.door->Wait().exitCode, 0);
  }
  for (const std::string& dir : dirs) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tolven
