// The idle wait's sources: one poll() over every registered descriptor, after each source
// has written out what it holds.
#include "platform/console/wait_sources.h"

#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"

#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <vector>

#include "util/module_state.h"

namespace tolven::platform {
namespace {

struct WaitSourceList {
  std::vector<WaitSource*> sources;
  std::vector<pollfd> descriptors;  // kept between waits so a wait allocates nothing
  std::vector<int> inputOf;         // each source's input descriptor in `descriptors`, or -1
};
util::ModuleState<WaitSourceList> Waits;

}  // namespace

void AddWaitSource(WaitSource* source) {
  if (source && std::find(Waits.sources.begin(), Waits.sources.end(), source) == Waits.sources.end()) {
    Waits.sources.push_back(source);
  }
}

void RemoveWaitSource(WaitSource* source) { std::erase(Waits.sources, source); }

void FlushWaitSources() {
  // A source may remove itself while flushing (its link went down): walk a stable index.
  for (std::size_t i = 0; i < Waits.sources.size(); ++i) Waits.sources[i]->FlushOutput();
}

void FlushWaitSourcesBeforeWait() {
  for (std::size_t i = 0; i < Waits.sources.size(); ++i) Waits.sources[i]->FlushBeforeWait();
}

void WaitOnSources(std::int64_t timeoutMicroseconds) {
  FlushWaitSourcesBeforeWait();
  Waits.descriptors.clear();
  Waits.inputOf.clear();
  for (WaitSource* source : Waits.sources) {
    if (const int limit = source->WaitLimitMicroseconds(); limit >= 0)
      timeoutMicroseconds = std::min<std::int64_t>(timeoutMicroseconds, limit);
    const int in = source->InputFd();
    Waits.inputOf.push_back(in >= 0 ? static_cast<int>(Waits.descriptors.size()) : -1);
    if (in >= 0) Waits.descriptors.push_back({in, POLLIN, 0});
    if (const int out = source->PendingOutputFd(); out >= 0) Waits.descriptors.push_back({out, POLLOUT, 0});
  }
  const std::int64_t micros = timeoutMicroseconds <= 0 ? 0 : timeoutMicroseconds;
  const timespec timeout{static_cast<time_t>(micros / 1'000'000), static_cast<long>(micros % 1'000'000) * 1000};
  // The caught signals are blocked from the look at their flags until the wait takes the mask
  // it had before, so one that comes in between interrupts the wait instead of missing it.
  // EINTR (a signal) ends the wait early, which is what the caller wants: it polls again. Only
  // a wait that ran its course tells the sources what it saw.
  const sigset_t caught = CaughtSignals();
  sigset_t during{};
  pthread_sigmask(SIG_BLOCK, &caught, &during);
  const int ready =
      SignalWaiting() ? -1 : sys::Ppoll(Waits.descriptors.data(), Waits.descriptors.size(), &timeout, &during);
  pthread_sigmask(SIG_SETMASK, &during, nullptr);
  if (ready < 0) return;
  for (std::size_t i = 0; i < Waits.sources.size(); ++i) {
    const int in = Waits.inputOf[i];
    Waits.sources[i]->AfterWait(in >= 0 && Waits.descriptors[static_cast<std::size_t>(in)].revents != 0);
  }
}

}  // namespace tolven::platform
