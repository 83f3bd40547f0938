/*
 * Stands in for a serial line: calls are logged, and status follows from the scripted input and
 * the carrier switch. The serial layer owns a small forwarder for each port it opens, while the
 * fake stays with the test and must outlive those forwarders.
 */
#include "tests/support/fake_port.h"

#include <algorithm>
#include <memory>

#include "runtime/serial/port.h"

namespace tolven::test_support {
namespace {

// Owned by the serial layer; the fake it forwards to belongs to the test.
class ForwardingPort : public platform::PortDriver {
 public:
  explicit ForwardingPort(FakePort& port) : port_(port) {}
  std::uint16_t Initialize() override { return port_.Initialize(); }
  void Deinitialize() override { port_.Deinitialize(); }
  std::uint16_t Status() override { return port_.Status(); }
  void Transmit(std::uint8_t ch) override { port_.Transmit(ch); }
  std::uint8_t Receive() override { return port_.Receive(); }
  void PurgeOutput() override { port_.PurgeOutput(); }
  void SetDtr(bool raise) override { port_.SetDtr(raise); }
  void SetBreak(bool on) override { port_.SetBreak(on); }
  bool XtermCaller() const override { return port_.XtermCaller(); }
  bool AnsiTerminal() const override { return port_.AnsiTerminal(); }

 private:
  FakePort& port_;
};

}  // namespace

std::uint16_t FakePort::Initialize() {
  calls.push_back({Call::Initialize});
  return initializeAnswer;
}

void FakePort::Deinitialize() { calls.push_back({Call::Deinitialize}); }

std::uint16_t FakePort::Status() {
  calls.push_back({Call::Status});
  std::uint16_t status = 0;
  if (carrier) status |= platform::kStatusCarrier;
  if (!input.empty()) status |= platform::kStatusInputReady;
  // Counts down per call: with 2, the first two calls leave out the output-empty bit and the third
  // reports it.
  if (statusCallsUntilOutputEmpty > 0) {
    --statusCallsUntilOutputEmpty;
  } else {
    status |= platform::kStatusOutputEmpty;
  }
  return status;
}

void FakePort::Transmit(std::uint8_t ch) {
  calls.push_back({Call::Transmit, ch});
  output.push_back(static_cast<char>(ch));
}

std::uint8_t FakePort::Receive() {
  calls.push_back({Call::Receive});
  // A scripted zero byte gives the same answer; only the input-ready status tells them apart.
  if (input.empty()) return 0;
  std::uint8_t ch = input.front();
  input.pop_front();
  return ch;
}

void FakePort::PurgeOutput() { calls.push_back({Call::PurgeOutput}); }

void FakePort::SetDtr(bool raise) {
  calls.push_back({Call::SetDtr, raise ? 1 : 0});
  dtr = raise;
  // Raising DTR again does not bring the carrier back; the test has to set it.
  if (!raise) carrier = false;
}

void FakePort::SetBreak(bool on) {
  calls.push_back({Call::SetBreak, on ? 1 : 0});
  breakOn = on;
}

void FakePort::Script(std::string_view bytes) {
  for (char ch : bytes) input.push_back(static_cast<std::uint8_t>(ch));
}

int FakePort::Count(Call call) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [call](const Record& r) { return r.call == call; }));
}

// The factory keeps a reference to `port`, and each opening wraps that same fake, so its log,
// input and output carry on from one opening to the next. An empty `layer` leaves the plain
// forwarder.
void InstallFakePort(FakePort& port, LinkLayer layer) {
  serial::SetDriverFactory([&port, layer](std::uint16_t portNumber) -> std::unique_ptr<platform::PortDriver> {
    port.openedPorts.push_back(portNumber);
    std::unique_ptr<platform::PortDriver> driver = std::make_unique<ForwardingPort>(port);
    return layer ? layer(std::move(driver)) : std::move(driver);
  });
}

}  // namespace tolven::test_support
