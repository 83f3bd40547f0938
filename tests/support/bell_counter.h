// A presenter that only counts the bells the console rings.
#pragma once

#include "platform/console/console.h"

namespace tolven::test_support {

class BellCounter : public platform::Presenter {
 public:
  explicit BellCounter(int& bells) : bells_(bells) {}
  void Refresh(bool) override {}
  void PollKeys() override {}
  void Beep() override { ++bells_; }
  void Suspend() override {}
  void Resume() override {}
  int InputFd() const override { return -1; }

 private:
  int& bells_;
};

}  // namespace tolven::test_support
