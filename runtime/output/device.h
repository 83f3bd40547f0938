// The output device behind the standard output and input. Every write operation hands its
// text to the device when it ends, in pieces of at most 128 characters (a write-line adds
// CR LF); each piece runs through the AVATAR recogniser and the inline code interpreter, goes
// to the caller and is rendered on the local screen. A write made by one of those stages
// (a nested write) is processed completely before the outer piece goes on. After a transfer of
// plain text the device polls input when 4 KiB have gone or 2 ms have passed since its last
// poll, so keys, carrier and time are noticed while writing at little cost to the output; after
// any other transfer, and after every one while stop keys are armed, it polls at once.
//
// Before InstallOutputDevice, and after RestoreStandardStreams, writes go to the local console
// only (and, without a presenter, also to standard error).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::output {

inline constexpr std::size_t kTransferBufferSize = 128;

// While plain text flows, input (and with it carrier and the clock) is looked at once per
// kPollEveryBytes handed over or kPollEvery of time, whichever comes first.
inline constexpr std::size_t kPollEveryBytes = 4096;
inline constexpr std::chrono::milliseconds kPollEvery{2};

struct DeviceState {
  util::Text StopKeys;   // empty: no stop armed
  bool Stopped = false;  // a stop key was pressed: output is dropped until WaitForStopKey
  bool Installed = false;
  std::size_t bytesSincePoll = 0;
  std::chrono::steady_clock::time_point lastPoll{};
};
extern util::ModuleState<DeviceState> Device;

void Write(std::string_view text);         // one write operation
void WriteLn(std::string_view text = {});  // the text and CR LF, one write operation
// One write operation whose bytes reach the caller and the local screen as they are: no
// inline code or AVATAR command acts (an art file shown as drawn); stop keys still act.
void WriteLiteral(std::string_view text);
void Flush();  // flushes the standard output (polls input once)
// Puts the device in place of the standard output (door start-up).
void InstallOutputDevice();
void RestoreStandardStreams();  // LocalIn/LocalOut back (exit procedure)
// Arms `keys` as the stop keys of long output (empty: none).
void SetStopKeys(std::string_view keys);
// Whether a stop key was pressed (with no stop keys armed: whether a key waits).
bool StopRequested();
bool OutputStopped();  // a stop key has stopped the output, until WaitForStopKey
// Reads the stop key that stopped the output and disarms the stop keys.
char WaitForStopKey();
// While it lives no stop key is armed and the output is not stopped (a sysop's hot key
// writes what it must); the stop keys and the stop in force before come back after.
class StopsSuspended {
 public:
  StopsSuspended();
  ~StopsSuspended();
  StopsSuspended(const StopsSuspended&) = delete;
  StopsSuspended& operator=(const StopsSuspended&) = delete;

 private:
  util::Text savedStopKeys_;
  bool savedStopped_;
};
// One write operation that no stop key cuts short (a prompt and its erasing); a stop key
// pressed meanwhile stays waiting for the next stop check.
void WriteUnstopped(std::string_view text);
// One edited line from the keys of both sides (echoed), without its line end.
util::Text ReadDeviceLine();

}  // namespace tolven::output
