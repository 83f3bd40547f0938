// A fault plan for tests: call number `nth` (counted from 1) of one kind fails with `error`,
// and so do the `times - 1` calls of that kind after it; every other call is made. It is in
// place for as long as the value lives.
//
//   FailingCalls full(sys::Call::Write, 1, ENOSPC);  // the next write finds the disk full
#pragma once

#include "platform/dos/system_calls.h"

namespace tolven::test_support {

class FailingCalls : public platform::sys::FaultPlan {
 public:
  FailingCalls(platform::sys::Call call, int nth, int error, int times = 1)
      : call_(call), first_(nth), last_(nth + times - 1), error_(error), installed_(*this) {}

  int FailureFor(platform::sys::Call call) override {
    if (call != call_) return 0;
    ++seen_;
    return seen_ >= first_ && seen_ <= last_ ? error_ : 0;
  }
  // Calls of the kind asked for so far, failed ones included.
  int Seen() const { return seen_; }

 private:
  platform::sys::Call call_;
  int first_, last_, error_;
  int seen_ = 0;
  platform::sys::ScopedFaultPlan installed_;
};

}  // namespace tolven::test_support
