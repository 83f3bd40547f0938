// The console socket on a failing machine: a session of consoles (one attaches, types and takes
// the screen, one lists and leaves) runs while one of the socket's calls fails (accept, recv,
// send, close; with EIO, ENOSPC, EFBIG, EINTR or EAGAIN), once for every call of that kind in
// the session. Every such session ends as defined: the door never waits or spins, a console
// whose call failed for good is let go, a retried failure (EINTR) changes nothing, no
// descriptor is left open, and afterwards the socket serves a new console.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/console/console.h"
#include "platform/console/console_wire.h"
#include "platform/console/presenter_socket.h"
#include "platform/dos/system_calls.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

constexpr std::array kCalls = {sys::Call::Accept, sys::Call::Recv, sys::Call::Send, sys::Call::Close};
constexpr std::array kErrors = {EIO, ENOSPC, EFBIG, EINTR, EAGAIN};

const char* NameOf(sys::Call call) {
  switch (call) {
    case sys::Call::Accept: return "accept";
    case sys::Call::Recv: return "recv";
    case sys::Call::Send: return "send";
    case sys::Call::Close: return "close";
    default: return "other";
  }
}

// Fails call number `nth` of kind `call` (nth 0: counts only).
class NthCall : public sys::FaultPlan {
 public:
  NthCall(sys::Call call, int nth, int error) : call_(call), nth_(nth), error_(error) {}
  int FailureFor(sys::Call call) override { return call == call_ && ++seen == nth_ ? error_ : 0; }
  int seen = 0;

 private:
  sys::Call call_;
  int nth_, error_;
};

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

class Console {
 public:
  explicit Console(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Console() { ::close(fd_); }
  bool Connected() const { return connected_; }
  void Send(wire::Type type, std::string_view payload = {}) {
    std::string message;
    wire::Append(message, type, payload);
    (void)!::send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
  }
  // The messages that have come, by type.
  std::map<wire::Type, int> Received() {
    char buffer[65536];
    for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;) {
      reader_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    while (auto message = reader_.Next()) ++received_[message->type];
    return received_;
  }

 private:
  int fd_;
  bool connected_ = false;
  wire::Reader reader_;
  std::map<wire::Type, int> received_;
};

class SocketFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    ::setenv("DOOR_CONSOLE_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DOOR_CONSOLE_DIR");
    std::filesystem::remove_all(dir_);
    util::ResetModuleStates();
  }

  // What the door does between two steps of the consoles: it polls and draws.
  static void Serve(SocketConsole& door) {
    door.PollKeys();
    door.Refresh(true);
    door.FlushOutput();
  }

  struct Outcome {
    std::string keys;
    std::map<wire::Type, int> attached, lister;
  };

  Outcome Session(SocketConsole& door) {
    Outcome outcome;
    Console attached(door.Path());
    EXPECT_TRUE(attached.Connected());
    Serve(door);
    attached.Send(wire::Type::Attach);
    attached.Send(wire::Type::Keys, "ab");
    Serve(door);
    {
      Console lister(door.Path());
      Serve(door);
      outcome.lister = lister.Received();
    }
    WriteText("x");
    Serve(door);
    Serve(door);
    outcome.attached = attached.Received();
    while (KeyPressed()) outcome.keys += static_cast<char>(ReadKey());
    return outcome;
  }

  std::string dir_ = ::testing::TempDir() + "tolven-socket-faults-" + std::to_string(::getpid());
};

TEST_F(SocketFaults, EveryFailingCallEndsAsDefined) {
  std::map<sys::Call, int> counts;
  Outcome sound;
  for (sys::Call call : kCalls) {
    std::string why;
    auto door = SocketConsole::Open(1, why);
    ASSERT_TRUE(door) << why;
    NthCall counting(call, 0, 0);
    const sys::ScopedFaultPlan installed(counting);
    sound = Session(*door);
    counts[call] = counting.seen;
    ASSERT_GT(counting.seen, 0) << NameOf(call);
  }
  EXPECT_EQ(sound.keys, "ab");
  EXPECT_GT(sound.attached[wire::Type::Screen], 0);
  EXPECT_EQ(sound.lister[wire::Type::Info], 1);

  int runs = 0;
  for (sys::Call call : kCalls) {
    for (int error : kErrors) {
      for (int nth = 1; nth <= counts[call]; ++nth) {
        SCOPED_TRACE(std::string(NameOf(call)) + " number " + std::to_string(nth) + " fails with " +
                     std::strerror(error));
        ResetConsole();
        const int descriptors = OpenDescriptors();
        {
          std::string why;
          auto door = SocketConsole::Open(1, why);
          ASSERT_TRUE(door) << why;
          Outcome outcome;
          {
            NthCall plan(call, nth, error);
            const sys::ScopedFaultPlan installed(plan);
            outcome = Session(*door);
          }
          ++runs;
          if (error == EINTR) {
            // Retried, or a look that finds nothing and the next look that finds it all.
            EXPECT_EQ(outcome.keys, "ab");
            EXPECT_GT(outcome.attached[wire::Type::Screen], 0);
          }
          EXPECT_LE(outcome.keys.size(), 2u);
          // The socket still serves: a new console is let in (after the rest that a failed
          // accept starts) and hears the door's info.
          Console later(door->Path());
          std::map<wire::Type, int> heard;
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (heard[wire::Type::Info] == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Serve(*door);
            heard = later.Received();
          }
          EXPECT_EQ(heard[wire::Type::Info], 1);
        }
        EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
      }
    }
  }
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace tolven::platform
