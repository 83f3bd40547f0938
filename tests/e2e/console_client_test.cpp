// tolven-console against what it must not believe and what it must not print as it is:
// directories, sockets and doors of another user; a door's and a caller's text full of
// terminal controls; sockets that nothing answers on. The doors here are played by the test
// (a process that listens on a node socket and answers with a first message of its choice).
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/console_wire.h"
#include "tests/support/shell_tools.h"

namespace tolven {
namespace {

namespace wire = platform::wire;
using test_support::Output;

constexpr uid_t kVictim = 64201;

std::string InfoFor(const std::string& caller, const std::string& activity = "Using a door") {
  return wire::EncodeInfo({.node = 1, .caller = caller, .activity = activity, .minutesLeft = 42, .since = 0});
}

// A door played by a process of user `uid`: it listens on `path` and answers every connection
// with one message. It writes what the connections send it to `heard` (a file), so a test sees
// whether anything reached it.
class FakeDoor {
 public:
  FakeDoor(uid_t uid, const std::string& path, wire::Type type, const std::string& payload, const std::string& heard) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_t child = ::fork();
    if (child == 0) {
      ::close(ready[0]);
      if (uid != ::geteuid() &&
          (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)) {
        ::_exit(1);
      }
      const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 8) != 0)
        ::_exit(1);
      (void)!::write(ready[1], "r", 1);
      std::string message;
      wire::Append(message, type, payload);
      for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        (void)!::send(client, message.data(), message.size(), MSG_NOSIGNAL);
        char bytes[256];
        const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
        FILE* log = std::fopen(heard.c_str(), "a");
        if (log != nullptr) {
          std::fprintf(log, "connection, %zd bytes\n", n < 0 ? 0 : n);
          std::fclose(log);
        }
        ::close(client);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) == 1) pid_ = child;
    ::close(ready[0]);
    if (pid_ < 0 && child > 0) ::waitpid(child, nullptr, 0);
  }
  ~FakeDoor() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;
  bool Running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// A directory made for the test, removed with it.
class ScratchDir {
 public:
  ScratchDir(const std::string& path, uid_t owner, mode_t mode) : path_(path) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    ::chown(path_.c_str(), owner, owner);
    ::chmod(path_.c_str(), mode);
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// tolven-console with `arguments`, run as `uid` (as the test's own user when it is that), in
// a clean environment plus `environment` ("NAME=value ..."); standard error joins the output.
std::string Console(uid_t uid, const std::string& environment, const std::string& arguments,
                    const std::string& locale = "C.UTF-8") {
  const std::string as = uid == ::geteuid() ? std::string()
                                            : "setpriv --reuid=" + std::to_string(uid) +
                                                  " --regid=" + std::to_string(uid) + " --clear-groups ";
  return Output("env -i PATH=/usr/bin:/bin LANG=" + locale + " " + environment + " " + as +
                TOLVEN_BINARY_DIR "/tolven-console " + arguments + " 2>&1 </dev/null; echo \"[exit $?]\"");
}

std::string Heard(const std::string& file) { return Output("cat " + file + " 2>/dev/null"); }

// Another user made the user's default directory first, or put a socket into it, or answers
// on a socket that looks like the user's: tolven-console refuses each with its path and reason,
// shows nothing of it and sends it nothing. With XDG_RUNTIME_DIR set it does not look in /tmp.
TEST(ConsoleClientTest, WhatAnotherUserMadeIsRefusedWithItsPathAndReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  ASSERT_TRUE(test_support::Installed("setpriv"));
  const std::string dir = "/tmp/tolven-" + std::to_string(kVictim);
  const std::string socket = dir + "/node1.sock";
  const std::string victim = std::to_string(kVictim);
  struct Case {
    const char* name;
    uid_t dirOwner;
    mode_t mode;
    bool socketOfVictim;
    std::string environment, refused;
  };
  const Case cases[] = {
      {"a directory another user made", 0, 0755, false, "",
       "refused " + dir + ": it belongs to root (uid 0), not to " + victim},
      {"a socket of another user", kVictim, 0700, false, "",
       "refused " + socket + ": the socket belongs to root (uid 0), not to " + victim},
      {"a door of another user", kVictim, 0700, true, "",
       "refused " + socket + ": the door answering there runs as root (uid 0), not as " + victim},
      {"XDG_RUNTIME_DIR set", 0, 0755, false, "XDG_RUNTIME_DIR=/nonexistent/run", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir made(dir, c.dirOwner, c.mode);
    const std::string heard = dir + ".heard";
    std::filesystem::remove(heard);
    FakeDoor fake(0, socket, wire::Type::Info, InfoFor("Fake Door"), heard);
    ASSERT_TRUE(fake.Running());
    if (c.socketOfVictim) {
      ASSERT_EQ(::lchown(socket.c_str(), kVictim, kVictim), 0);
    }
    const std::string listing = Console(kVictim, c.environment, "");
    const std::string attach = Console(kVictim, c.environment, "1");
    EXPECT_EQ(listing.find("Fake Door"), std::string::npos) << listing;
    if (c.refused.empty()) {
      EXPECT_EQ(listing,
                "No door is running (looked in /nonexistent/run/tolven; a door started without XDG_RUNTIME_DIR is "
                "found with DOOR_CONSOLE_DIR=" +
                    dir + ").\n[exit 0]\n");
      EXPECT_EQ(listing.find("refused"), std::string::npos);
    } else {
      EXPECT_NE(listing.find("tolven-console: " + c.refused + "\n"), std::string::npos) << listing;
      EXPECT_NE(attach.find("tolven-console: " + c.refused + "\n"), std::string::npos) << attach;
    }
    EXPECT_NE(attach.find("[exit 1]"), std::string::npos) << attach;
    // Only the door of another user was connected to (to learn who it is), and sent nothing.
    std::string expected;
    if (c.socketOfVictim) expected = "connection, 0 bytes\nconnection, 0 bytes\n";
    // The door notes a connection once the console has closed it.
    test_support::Eventually([&] { return Heard(heard) == expected; }, std::chrono::seconds(5));
    EXPECT_EQ(Heard(heard), expected);
    std::filesystem::remove(heard);
  }
}

// A caller's name or a door's text with terminal controls in it (a title change, a screen
// clear) and code page 437 letters: each byte is shown as its glyph, in UTF-8 or as an ASCII
// look-alike, and no control byte reaches the terminal.
TEST(ConsoleClientTest, TextFromADoorIsShownHarmlessly) {
  const std::string base = ::testing::TempDir() + "tolven-console-text-" + std::to_string(::getpid());
  ScratchDir dir(base, ::geteuid(), 0700);
  const std::string socket = dir.Path() + "/node1.sock";
  const std::string env = "DOOR_CONSOLE_DIR=" + dir.Path();
  struct Case {
    const char* name;
    wire::Type type;
    std::string payload, locale, listed, attach;
  };
  const Case cases[] = {
      {"a caller's name and activity, UTF-8", wire::Type::Info,
       InfoFor("\x1b]2;owned\x07 Bj\x94rn", "Using \x1b[2J\x01 door"), "C.UTF-8",
       "1     \u2190]2;owned\u2022 Bj\u00F6rn         Using \u2190[2J\u263A door", ""},
      {"a caller's name, without UTF-8", wire::Type::Info, InfoFor("\x1b]2;owned\x07 Bj\x94rn"), "C",
       "1     <]2;owned* Bjorn", ""},
      {"a refusal", wire::Type::Refused, "no\x1b]2;x\x07\x9b", "C.UTF-8", "1     no\u2190]2;x\u2022\u00A2",
       "tolven-console: node 1: no\u2190]2;x\u2022\u00A2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(socket);
    FakeDoor fake(::geteuid(), socket, c.type, c.payload, dir.Path() + "/heard");
    ASSERT_TRUE(fake.Running());
    const std::string listing = Console(::geteuid(), env, "", c.locale);
    EXPECT_NE(listing.find(c.listed), std::string::npos) << listing;
    for (const char control : {'\x1b', '\x07', '\x01', '\x9b'}) {
      EXPECT_EQ(listing.find(control), std::string::npos) << "control byte " << int(control) << " in " << listing;
    }
    if (!c.attach.empty()) {
      const std::string attach = Console(::geteuid(), env, "1", c.locale);
      EXPECT_NE(attach.find(c.attach), std::string::npos) << attach;
      EXPECT_EQ(attach.find('\x1b'), std::string::npos) << attach;
    }
  }
}

// Run by root, `tolven-console N` takes node N's door wherever one answers: a socket that
// nothing answers on (left by a door that was killed) in the first user's directory is passed
// over for the next user's, where the door runs.
TEST(ConsoleClientTest, ASocketThatDoesNotAnswerIsPassedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "the directories of several users need root";
  constexpr uid_t kGone = 64301, kLive = 64302;
  constexpr int kNode = 9;
  ScratchDir gone("/tmp/tolven-" + std::to_string(kGone), kGone, 0700);
  ScratchDir live("/tmp/tolven-" + std::to_string(kLive), kLive, 0700);
  const std::string stale = gone.Path() + "/node" + std::to_string(kNode) + ".sock";
  {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(s);
    ASSERT_EQ(::lchown(stale.c_str(), kGone, kGone), 0);
  }
  FakeDoor door(
      kLive, live.Path() + "/node" + std::to_string(kNode) + ".sock", wire::Type::Info,
      wire::EncodeInfo({.node = kNode, .caller = "Live Caller", .activity = "", .minutesLeft = 5, .since = 0}),
      live.Path() + ".heard");
  ASSERT_TRUE(door.Running());
  const std::string attach = Console(0, "", std::to_string(kNode));
  std::filesystem::remove(live.Path() + ".heard");
  // Found: the next step, a terminal to attach in, is what it misses here.
  EXPECT_NE(attach.find("tolven-console: attaching needs a terminal"), std::string::npos) << attach;
}

}  // namespace
}  // namespace tolven
