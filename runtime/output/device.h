// The output device behind the standard output and input. Every write operation hands its
// text to the device when it ends, in pieces of at most 128 characters (a write-line adds
// CR LF); each piece runs through the AVATAR recogniser and the inline code interpreter, goes
// to the caller and is rendered on the local screen. A write made by one of those stages
// (a nested write) is processed completely before the outer piece goes on. After every
// transfer the device polls input once, so keys, carrier and time are noticed while writing.
//
// Before InstallOutputDevice, and after RestoreStandardStreams, writes go to the local console
// only (and, without a presenter, also to standard error).
#pragma once

#include <cstdint>
#include <string_view>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::output {

inline constexpr std::size_t kTransferBufferSize = 128;

struct DeviceState {
  util::Text StopKeys;   // empty: no stop armed
  bool Stopped = false;  // a stop key was pressed: output is dropped until WaitForStopKey
  bool Installed = false;
};
extern util::ModuleState<DeviceState> Device;

void Write(std::string_view text);         // one write operation
void WriteLn(std::string_view text = {});  // the text and CR LF, one write operation
void Flush();                              // flushes the standard output (polls input once)
void InstallOutputDevice();
void RestoreStandardStreams();  // LocalIn/LocalOut back (exit procedure)
void SetStopKeys(std::string_view keys);
bool StopRequested();
bool OutputStopped();  // a stop key has stopped the output, until WaitForStopKey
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
