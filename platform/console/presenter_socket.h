// The door's console on a Unix socket: every `tolven-console` attached to it sees the local
// screen live and types the sysop's keys, as many at a time as like. Nothing here ever waits
// for a console: each gets the newest picture when it has taken the last one, and a console
// that takes nothing for kStuckLimit is disconnected. Only the door's own user and root are
// let in.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/console_wire.h"
#include "platform/console/output_queue.h"
#include "platform/console/wait_sources.h"

namespace tolven::platform {

inline constexpr std::chrono::seconds kStuckLimit{5};
// Consoles connected at once; one more is told so and closed.
inline constexpr std::size_t kMaxConsoles = 16;
// A connection that has not attached after this long (a listing reads the door's info and
// leaves at once) is closed.
inline constexpr std::chrono::seconds kUnattachedLimit{10};
// After accept fails for want of descriptors or memory, the socket waits this long before it
// takes new consoles again, instead of finding the same console waiting at every wait.
inline constexpr std::chrono::seconds kAcceptPause{1};
// Bytes typed into a running program that it has not taken yet, at most (a terminal's line).
inline constexpr std::size_t kTypedBytes = 4096;

class SocketConsole final : public Presenter, public WaitSource {
 public:
  // Listens on node<N>.sock in the console directory. Nothing (and `why` empty) when the
  // socket is switched off; nothing with `why` saying so when it cannot be offered.
  static std::unique_ptr<SocketConsole> Open(int node, std::string& why);
  ~SocketConsole() override;  // tells every console that the door has ended, removes the socket

  void Refresh(bool force) override;
  void PollKeys() override;
  void Beep() override;
  void Suspend() override {}
  void Resume() override {}
  int InputFd() const override { return events_; }
  void FlushOutput() override;
  void FlushBeforeWait() override;
  int WaitLimitMicroseconds() const override;

  bool Attached() const override;
  const std::string& Path() const { return path_; }

  // A program runs on a pseudo-terminal that the attached consoles show and type into.
  void BeginProgram();
  void ProgramOutput(std::string_view bytes);
  std::string TakeTyped();
  // The rows and columns of the console that last told its size.
  std::pair<int, int> WindowSize() const { return windowSize_; }
  void EndProgram();

 private:
  struct Client {
    int fd = -1;
    OutputQueue out;
    wire::Reader in;
    bool attached = false;
    std::uint64_t shownPicture = 0;
    bool alive = true;
    std::chrono::steady_clock::time_point connected;
  };

  SocketConsole(int node, int listener, int events, std::string path, ino_t inode);
  void Accept();
  void Read(Client& client);
  void Handle(Client& client, const wire::Message& message);
  void Send(Client& client, wire::Type type, std::string_view payload = {});
  void UpdatePicture();
  void SendDuePictures();
  void FlushClients();
  void DropDeadClients();
  void ResumeAccepting();

  int node_;
  int listener_;
  int events_;  // epoll set of the listener and every console: one descriptor for the idle wait
  std::string path_;
  ino_t inode_;
  std::time_t since_;
  std::vector<std::unique_ptr<Client>> clients_;
  // Set while accepting rests after a failure: when the listener goes back into the set.
  std::optional<std::chrono::steady_clock::time_point> acceptPausedUntil_;
  wire::Cells shownCells_{};
  int shownColumn_ = 0, shownRow_ = 0;
  std::string picture_;
  std::uint64_t pictureNumber_ = 0;
  bool programRunning_ = false;
  std::string typed_;
  std::pair<int, int> windowSize_{kScreenRows, kScreenColumns};
};

// The socket console in use, if any.
SocketConsole* ActiveSocketConsole();

}  // namespace tolven::platform
