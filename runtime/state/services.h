// The calls that reach up a floor, as small interfaces. A lower floor calls the service it
// needs; the floor above provides it at start-up (doorrun::ConnectRuntime), as the door
// registers its hot keys. A service not connected does nothing and answers 0 or false, so a
// floor runs on its own in a fuzz target; RequireServicesConnected, which the start-up runs in
// a debug build and the tests' reset always, stops the program when one is missing.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/state/program_kind.h"
#include "util/module_state.h"

namespace tolven::state {

// The caller's and the sysop's keys (output device, text display, inline codes, node
// messages): the poll after every output transfer and in every wait, true when a key is
// waiting; reading a key and putting a stop key back; the key waits and pauses inside codes.
class KeyInput {
 public:
  virtual bool PollInput() = 0;
  virtual std::uint8_t ReadKey() = 0;
  // The key last read goes back to the front of the keys of the side it came from.
  virtual void PutKeyBack(std::uint8_t key) = 0;
  virtual void FlushInput() = 0;
  virtual std::uint8_t WaitForKeyIn(std::string_view keys) = 0;
  virtual void Delay(std::uint16_t milliseconds) = 0;

 protected:
  ~KeyInput() = default;
};

// The status line (windows): drawn again after a window over it closes.
class StatusLineRedraw {
 public:
  virtual void RedrawStatusPage(std::uint8_t page) = 0;

 protected:
  ~StatusLineRedraw() = default;
};

// A text file shown from an inline code.
class FileDisplay {
 public:
  virtual void ShowFile(std::string_view name) = 0;

 protected:
  ~FileDisplay() = default;
};

// The door run (inline codes, hot keys): an external program or the DOS shell.
class ProgramRunner {
 public:
  virtual void RunProgram(std::string_view commandLine, state::ProgramKind kind) = 0;

 protected:
  ~ProgramRunner() = default;
};

// The services connected; a null one is not connected.
struct ServicesState {
  KeyInput* keyInput = nullptr;
  StatusLineRedraw* statusLineRedraw = nullptr;
  FileDisplay* fileDisplay = nullptr;
  ProgramRunner* programRunner = nullptr;
};
extern util::ModuleState<ServicesState> Services;

// The connected service, or one that does nothing when none is.
KeyInput& KeyInputService();
StatusLineRedraw& StatusLineRedrawService();
FileDisplay& FileDisplayService();
ProgramRunner& ProgramRunnerService();

// The names of the services not connected (the fields of ServicesState), in their order.
std::vector<std::string_view> UnconnectedServices();
// Stops the program with a message naming each service not connected; returns when all are.
void RequireServicesConnected();

}  // namespace tolven::state
