// A caller who stops reading: the door waits for room to send on a real fd:N link (one end of
// a socket pair), and that wait is bounded by whatever bounds every other wait of the door,
// up to the exit procedure that hands the drop file back.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/run_main.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/exit_procedure.h"
#include "runtime/doorrun/reset.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "tests/runtime/input/door_run.h"
#include "tests/support/shell_tools.h"

namespace tolven::input {
namespace {

using platform::port::Descriptor;
using state::Door;
using state::Drop;
using state::ExitInfo;
using test_support::Call;
using test_support::DoorRun;

constexpr auto kWatchdog = std::chrono::seconds(30);

// A started remote call whose caller is the other end of a socket pair, with the hooks and
// the exit procedure as start-up installs them. `firstStall` runs once, when the door first
// finds no room to send.
class LinkedCall {
 public:
  LinkedCall(std::uint16_t minutesLeft, std::function<void(LinkedCall&)> firstStall)
      : firstStall_(std::move(firstStall)) {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    caller.Reset(pair[1]);
    ::setenv("DOOR_COM1", ("fd:" + std::to_string(pair[0])).c_str(), 1);
    run_.bbs.WriteExitInfo([](ExitInfo&) {});
    Drop.ExitInfoPath = std::string_view(run_.bbs.DosPath("EXITINFO.BBS"));
    Drop.ExitInfoRead = true;
    Drop.exitInfo.set(ExitInfo::baud, std::uint16_t{2400});
    Drop.exitInfo.set(ExitInfo::timeLeft, minutesLeft);
    Door.LocalMode = false;
    Door.StartDirPlain = std::string_view(platform::dos::CurrentDir());
    serial::SetPortNumber(0);
    serial::OpenPort();
    InitHotKeys();
    HotKeys.TimeWarningHook = DefaultTimeWarningHook;
    HotKeys.InactivityHook = DefaultInactivityHook;
    platform::SetSendWaitHook([this] {
      if (auto stall = std::exchange(firstStall_, nullptr)) stall(*this);
      PollInput();
    });
    platform::SetExitProcedure(doorrun::ExitProcedure);
    DoorRunWatch();  // the first sample counts nothing
  }
  ~LinkedCall() { ::unsetenv("DOOR_COM1"); }

  // Runs `body` as the program on a thread of its own and returns its exit code. A program
  // still running after the watchdog's time has its caller hung up, which ends any wait for
  // the link, and `stillRunning` tells.
  int Run(const std::function<void()>& body) {
    std::atomic<bool> done = false;
    int exitCode = -1;
    std::thread door([&] {
      exitCode = platform::RunMain(body);
      done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (!done && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stillRunning = !done;
    if (stillRunning) ::shutdown(caller.Get(), SHUT_RDWR);
    door.join();
    return exitCode;
  }

  std::string Log() const { return run_.Log(); }
  bool DropFileWrittenBack() const {
    const auto records = run_.bbs.ReadRecords<ExitInfo>("EXITINFO.BBS");
    return !records.empty() && records[0].get(ExitInfo::writtenAt).size() == 5;
  }

  Descriptor caller;
  bool stillRunning = false;

 private:
  DoorRun run_{Call::Local, nullptr, ResetRuntimeState};
  std::function<void(LinkedCall&)> firstStall_;
};

// Text without end, far more than the link holds, written as the list writes its pages.
void WriteForEver() {
  const std::string line = std::string(78, 'x') + "\r\n";
  for (;;) output::Write(line);
}

// A little more text than the link holds, then a wait until it has all gone out (as a new set
// of stop keys waits).
void WriteThenDrain() {
  const int small = 4096;
  ::setsockopt(serial::CallerFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  serial::SendString(std::string(16384, 'x'));
  serial::DrainOutput();
}

// The caller takes no output at all: the time limit, the inactivity time-out and the sysop's
// Alt-Q each still end the call, and so does the caller hanging up. Once the call ends, what
// the caller does not take is dropped, so the last waits of the end (the time-limit text, the
// exit procedure's drain) end too and the drop file goes back.
TEST(SendWaitTest, WhatEndsACallEndsTheWaitForACallerWhoTakesNoOutput) {
  struct Case {
    const char* name;
    std::uint16_t minutesLeft;
    std::function<void(LinkedCall&)> firstStall;
    std::uint16_t minutesLeftAtEnd;
    const char* logged;
    void (*body)() = WriteForEver;
  };
  // clang-format off
  const Case cases[] = {
      {"one minute left", 1, nullptr, 0, ""},
      {"one minute left, waiting for the output to drain", 1, nullptr, 0, "", WriteThenDrain},
      {"no key for four minutes", 60, nullptr, 56, "Keyboard inactivity timeout. User disconnected."},
      {"the sysop presses Alt-Q", 60, [](LinkedCall&) { platform::PushKeys(std::string("\0\x10", 2)); }, 60, ""},
      {"the caller hangs up", 60, [](LinkedCall& call) { call.caller.Reset(); }, 60, "Carrier lost."},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkedCall call(c.minutesLeft, c.firstStall);
    EXPECT_EQ(call.Run(c.body), 0);
    EXPECT_FALSE(call.stillRunning) << "the door still waited to send";
    EXPECT_EQ(Drop.exitInfo.get(ExitInfo::timeLeft), c.minutesLeftAtEnd);
    EXPECT_TRUE(call.DropFileWrittenBack());
    EXPECT_NE(call.Log().find(c.logged), std::string::npos) << call.Log();
  }
}

// A caller who reads slowly but keeps reading gets every byte, also the ones still waiting
// when the program ends.
TEST(SendWaitTest, ACallerWhoReadsSlowlyGetsEveryByte) {
  LinkedCall call(60, nullptr);
  platform::SetClock(nullptr);  // the real clock: the reader's pace is real time
  Watch.LastTickSample = 0;
  constexpr std::size_t kBlocks = 256;
  std::string sent;
  for (std::size_t i = 0; i < kBlocks; ++i) sent += std::string(1023, static_cast<char>('a' + i % 26)) + "\n";

  std::string received;
  std::thread reader([&] {
    char bytes[4096];
    for (;;) {
      const ssize_t n = ::read(call.caller.Get(), bytes, sizeof bytes);
      if (n <= 0) return;
      received.append(bytes, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  EXPECT_EQ(call.Run([&] { serial::SendString(sent); }), 0);
  ::shutdown(call.caller.Get(), SHUT_RD);  // the reader stops once it has read what came
  reader.join();
  EXPECT_EQ(received.size(), sent.size());
  EXPECT_TRUE(received == sent);
}

}  // namespace
}  // namespace tolven::input
