// The calls that reach up a floor. A lower floor calls a hook; the floor above registers the
// behaviour at start-up (doorrun::ConnectRuntime), as the door registers its hot keys. Each
// hook starts as a call that does nothing and answers 0, false or an empty text, so a floor
// runs on its own in a test or a fuzz target.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/state/program_kind.h"
#include "util/module_state.h"

namespace tolven::runtime {

struct Hooks {
  // Input (output, text display): the poll after every output transfer and in every wait,
  // true when a key is waiting; reading a key; the key waits inside codes.
  std::function<bool()> pollInput = [] { return false; };
  std::function<std::uint8_t()> readKey = [] { return std::uint8_t{0}; };
  std::function<void()> flushInput = [] {};
  std::function<std::uint8_t(std::string_view keys)> waitForKeyIn = [](std::string_view) { return std::uint8_t{0}; };
  std::function<void(std::uint16_t milliseconds)> delay = [](std::uint16_t) {};
  // The status line (windows): drawn again after a window over it closes.
  std::function<void(std::uint8_t page)> redrawStatusPage = [](std::uint8_t) {};
  // BBS files (inline codes): a text file shown from a code.
  std::function<void(std::string_view name)> showFile = [](std::string_view) {};
  // The door run (inline codes, hot keys): an external program or the DOS shell.
  std::function<void(std::string_view commandLine, doorrun::ProgramKind kind)> runProgram = [](std::string_view,
                                                                                               doorrun::ProgramKind) {};
};
extern util::ModuleState<Hooks> hooks;

}  // namespace tolven::runtime
