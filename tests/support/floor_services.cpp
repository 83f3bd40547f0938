/*
 * Holds one shared set of fake services and connects it in place of the real ones, which lets a
 * lower floor run alone. Keys pass from the console and the serial line into two buffers, from
 * which they are read.
 */
#include "tests/support/floor_services.h"

#include <stdexcept>

#include "platform/console/console.h"
#include "runtime/serial/port.h"
#include "util/module_state.h"

namespace tolven::test_support {
namespace {

FakeServices fakes;

std::uint8_t TakeFirst(std::string& buffer) {
  const auto key = static_cast<std::uint8_t>(buffer.front());
  buffer.erase(0, 1);
  return key;
}

}  // namespace

bool FakeKeyInput::PollInput() {
  if (platform::KeyPressed()) {
    const std::uint8_t key = platform::ReadKey();
    local.push_back(static_cast<char>(key));
    // An extended key is 0 and a second byte; both are taken together so that no poll leaves half
    // a key.
    if (key == 0) local.push_back(static_cast<char>(platform::ReadKey()));
  }
  if (serial::CharReady()) caller.push_back(static_cast<char>(serial::ReadChar()));
  return !local.empty() || !caller.empty();
}

std::uint8_t FakeKeyInput::ReadKey() {
  if (!PollInput()) throw std::runtime_error("a key is read while none waits");
  // Remembered so that PutKeyBack returns the key to the side it came from.
  lastKeyWasLocal = !local.empty();
  return TakeFirst(lastKeyWasLocal ? local : caller);
}

void FakeKeyInput::PutKeyBack(std::uint8_t key) {
  (lastKeyWasLocal ? local : caller).insert(0, 1, static_cast<char>(key));
}

void FakeKeyInput::FlushInput() {
  while (PollInput()) ReadKey();
}

std::uint8_t FakeKeyInput::WaitForKeyIn(std::string_view keys) {
  for (;;) {
    const std::uint8_t key = ReadKey();
    // Drops the second byte of an extended key, which could otherwise match a letter in `keys`.
    if (key == 0) ReadKey();
    if (keys.find(static_cast<char>(key)) != std::string_view::npos) return key;
  }
}

void FakeKeyInput::Delay(std::uint16_t milliseconds) { delays.push_back(milliseconds); }

void ResetWithFakeServices(state::ServicesState real) {
  util::ResetModuleStates();
  // Assigned in place, so pointers to the fakes stay valid across resets.
  fakes = FakeServices{};
  state::Services = state::ServicesState{
      .keyInput = real.keyInput ? real.keyInput : &fakes.keys,
      .statusLineRedraw = real.statusLineRedraw ? real.statusLineRedraw : &fakes.statusLine,
      .fileDisplay = real.fileDisplay ? real.fileDisplay : &fakes.fileDisplay,
      .programRunner = real.programRunner ? real.programRunner : &fakes.programs,
  };
  state::RequireServicesConnected();
}

FakeServices& Fakes() { return fakes; }

}  // namespace tolven::test_support
