// Fakes of the services that the floors above the output device provide, for the tests of a
// floor that runs without them: the output floor's tests connect all four, the BBS files' all
// but the file display, which is their own, the input floor's only the program runner.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/state/program_kind.h"
#include "runtime/state/services.h"

namespace tolven::test_support {

// The keys without the input floor: a poll reads one waiting key of the local keyboard (an
// extended key whole) and one byte of the caller's line into the buffer of its side, and a key
// read comes from the local side first. Reading a key when none waits throws: nothing would
// ever come.
class FakeKeyInput final : public state::KeyInput {
 public:
  bool PollInput() override;
  std::uint8_t ReadKey() override;
  void PutKeyBack(std::uint8_t key) override;
  void FlushInput() override;
  std::uint8_t WaitForKeyIn(std::string_view keys) override;
  void Delay(std::uint16_t milliseconds) override;

  std::string local;
  std::string caller;
  bool lastKeyWasLocal = false;
  std::vector<std::uint16_t> delays;
};

class FakeStatusLineRedraw final : public state::StatusLineRedraw {
 public:
  void RedrawStatusPage(std::uint8_t page) override { pages.push_back(page); }
  std::vector<std::uint8_t> pages;
};

class FakeFileDisplay final : public state::FileDisplay {
 public:
  void ShowFile(std::string_view name) override { shown.emplace_back(name); }
  std::vector<std::string> shown;
};

class FakeProgramRunner final : public state::ProgramRunner {
 public:
  struct Run {
    std::string commandLine;
    state::ProgramKind kind;
  };
  void RunProgram(std::string_view commandLine, state::ProgramKind kind) override {
    runs.push_back({std::string(commandLine), kind});
  }
  std::vector<Run> runs;
};

struct FakeServices {
  FakeKeyInput keys;
  FakeStatusLineRedraw statusLine;
  FakeFileDisplay fileDisplay;
  FakeProgramRunner programs;
};

// Every module state of the floors linked back to program start, the fakes emptied and
// connected, and the start-up check run. A service that `real` gives (a floor's own, below the
// floor under test) stands in for its fake.
void ResetWithFakeServices(state::ServicesState real = {});
FakeServices& Fakes();

}  // namespace tolven::test_support
