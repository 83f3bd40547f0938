// What an idle wait watches: the sysop's terminal and the caller's link register here, so
// that IdleWait blocks in poll() on all of them and each can write out its buffered output
// before the program sleeps.
#pragma once

#include <cstdint>

namespace tolven::platform {

class WaitSource {
 public:
  virtual ~WaitSource() = default;
  // The descriptor to wait on for input, or -1.
  virtual int InputFd() const = 0;
  // Writes out what is buffered; called before every wait and every poll of input.
  virtual void FlushOutput() = 0;
  // Writes out everything before the program sleeps: a screen shows all that changed.
  virtual void FlushBeforeWait() { FlushOutput(); }
  // The descriptor to wait on for room to write buffered output, or -1 when nothing is queued.
  virtual int PendingOutputFd() const { return -1; }
  // After a wait that ran its course: whether the input descriptor showed input or a hang-up
  // (false for a source that waited on none).
  virtual void AfterWait(bool /*inputReady*/) {}
  // The longest a wait may leave the source alone, or -1 when only its descriptors wake it
  // (a partial key, output the other side has not taken or a line that shows carrier only when
  // asked must be looked at again soon).
  virtual int WaitLimitMicroseconds() const { return -1; }
};

void AddWaitSource(WaitSource* source);
void RemoveWaitSource(WaitSource* source);
// Flushes every source's output (done before any wait and by polls of input).
void FlushWaitSources();
// Flushes every source before the program sleeps (a timed sleep or an idle wait).
void FlushWaitSourcesBeforeWait();
// Blocks in poll() until input on a source, room for pending output, a caught signal, or the
// timeout (shortened to what the sources allow). A signal that came before the wait ends it at
// once, so a long wait never holds back the poll that acts on it.
void WaitOnSources(std::int64_t timeoutMicroseconds);

}  // namespace tolven::platform
