// Runs a built program as a door process, the way a BBS on Linux starts one: the caller on one
// end of a socket pair that the program finds as DOOR_COM1=fd:N, no local console
// (DOOR_CONSOLE=none), the local screen dumped at the end (DOOR_SCREEN_DUMP), a chosen working
// directory and environment. The test plays the caller on the other end:
//
//   DoorProcess door({.program = ProbePath(), .workingDir = bbs.Dir()});
//   ASSERT_TRUE(door.WaitForCallerText("hello"));
//   door.Send("x");
//   DoorResult result = door.Wait();
//   EXPECT_EQ(result.exitCode, 0);
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::test_support {

struct DoorProcessOptions {
  std::string program;                     // Linux path of the executable
  std::vector<std::string> args;           // arguments after the program name
  std::string workingDir;                  // empty: the test's own
  std::map<std::string, std::string> env;  // added to (and overriding) the test's environment
  bool withCaller = true;                  // a caller on a socket pair
  std::string callerVariable = "DOOR_COM1";
  int callerFd = 3;              // the descriptor number the program gets
  std::string callerSuffixes{};  // after "fd:N", such as ",xterm"
  long long fileSizeLimit = -1;  // bytes (RLIMIT_FSIZE, as `ulimit -f`); -1: none set
  // Run as root, the program still cannot write where file modes forbid it (it goes without
  // CAP_DAC_OVERRIDE), as an ordinary user's could not.
  bool withFileModesForRoot = false;
};

struct DoorResult {
  int exitCode = -1;   // -1 when the process did not exit by itself
  int termSignal = 0;  // the signal that ended it, if one did
  bool timedOut = false;
  std::string callerReceived;  // every byte the program sent to the caller
  std::string standardOutput, standardError;
  std::string screen;            // the dump: 25 lines of 80 characters (UTF-8), each with "\n"
  std::string screenAttributes;  // 25 lines of 80 two-digit hexadecimal attributes
};

class DoorProcess {
 public:
  explicit DoorProcess(DoorProcessOptions options);
  ~DoorProcess();  // kills a program still running
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Sends bytes as the caller.
  void Send(std::string_view bytes);
  // Collects the caller's bytes until `text` has arrived (true) or the time is up (false).
  bool WaitForCallerText(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The caller hangs up: our end of the link is closed.
  void HangUp();
  void Signal(int signalNumber);
  // Asks the running program for a screen dump (SIGUSR1) and returns it (empty when none came).
  std::string RequestScreenDump(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The attributes of the last dump RequestScreenDump returned (25 lines of 80 two-digit
  // hexadecimal attributes), empty when it returned none.
  const std::string& DumpAttributes() const { return dumpAttributes_; }
  // Waits for the program to end (killing it after the timeout) and collects everything.
  DoorResult Wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Hands the caller's end of the link to the test (a live terminal of its own); the bytes the
  // program sends from then on are no longer collected. -1 when there is no caller.
  int TakeCallerEnd();

  const std::string& CallerReceived() const { return result_.callerReceived; }
  pid_t Pid() const { return pid_; }
  const std::string& DumpPath() const { return dumpPath_; }

 private:
  // Moves whatever is available into the result, waiting at most `wait`.
  void Collect(std::chrono::milliseconds wait);
  bool Reap(bool block);

  pid_t pid_ = -1;
  int callerFd_ = -1, outFd_ = -1, errFd_ = -1;
  bool exited_ = false;
  std::string tempDir_, dumpPath_, dumpAttributes_;
  DoorResult result_;
};

// Starts the program, sends `callerInput` as the caller, and waits for it to end.
DoorResult RunDoorProcess(DoorProcessOptions options, std::string_view callerInput = {},
                          std::chrono::milliseconds timeout = std::chrono::seconds(20));

}  // namespace tolven::test_support
