// A board that starts a native door as the Linux boards do (shared with the README's worked
// set-ups): it writes DOOR32.SYS into the node's directory and starts the program there with
// the caller
//   PtyStdio      on the standard streams of a pseudo-terminal that is the door's controlling
//                 terminal (ENiGMA's io: stdio, Synchronet's "Intercept I/O"); handle -1
//   ConnectBack   on a TCP connection the door makes to a port the board listens on for the
//                 call (ENiGMA's io: socket), given as DOOR_COM1=connect:127.0.0.1:PORT
//   Door32Handle  on a socket the door inherits, named by DOOR32.SYS line 2 (Synchronet's
//                 socket mode)
// and plays the caller on the board's end. A hang-up closes that end, as a caller's line drop
// reaches the door through the board.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace tolven::test_support {

enum class BoardIo { PtyStdio, ConnectBack, Door32Handle };

struct BoardCallOptions {
  BoardIo io = BoardIo::Door32Handle;
  std::string program;  // the door
  std::string nodeDir;  // its start directory; DOOR32.SYS goes there
  int node = 1;
  std::string name;
  int minutesLeft = 30;
  std::map<std::string, std::string> env;  // added to the environment
};

class BoardCall {
 public:
  explicit BoardCall(BoardCallOptions options);
  ~BoardCall();  // kills a door still running
  BoardCall(const BoardCall&) = delete;
  BoardCall& operator=(const BoardCall&) = delete;

  void Send(std::string_view bytes);
  // Collects what the door sent until `text` came (true) or the time is up.
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  const std::string& Received() const { return received_; }
  void HangUp();
  // The door's local screen now (25 lines of 80 characters), empty when none came.
  std::string ScreenDump(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The door's exit code once it ended by itself, -1 when it had to be killed after `timeout`.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

 private:
  void Collect(std::chrono::milliseconds wait);
  bool Reap(bool block);

  pid_t pid_ = -1;
  int callerFd_ = -1;
  int exitCode_ = -1;
  bool exited_ = false;
  std::string received_;
  std::string dumpPath_;
};

}  // namespace tolven::test_support
