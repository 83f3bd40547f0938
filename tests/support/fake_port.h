// A port driver for tests: records every call, answers status from a carrier switch and
// scripted caller bytes, and captures what is transmitted. Install it with InstallFakePort;
// the serial layer then drives it through a forwarder, so the test keeps ownership.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ports/port_driver.h"

namespace tolven::test_support {

class FakePort : public platform::PortDriver {
 public:
  enum class Call { Initialize, Deinitialize, Status, Transmit, Receive, PurgeOutput, SetDtr, SetBreak };
  struct Record {
    Call call;
    int argument = -1;  // the byte sent, the DTR or break switch; -1 when the call has none
    friend bool operator==(const Record&, const Record&) = default;
  };

  std::uint16_t Initialize() override;
  void Deinitialize() override;
  std::uint16_t Status() override;
  void Transmit(std::uint8_t ch) override;
  std::uint8_t Receive() override;  // 0 when no byte is scripted
  void PurgeOutput() override;
  void SetDtr(bool raise) override;  // lowering DTR hangs up: carrier goes
  void SetBreak(bool on) override;
  bool XtermCaller() const override { return xtermCaller; }
  bool AnsiTerminal() const override { return ansiTerminal; }

  // Queues bytes as if the caller had typed them.
  void Script(std::string_view bytes);
  int Count(Call call) const;
  void ClearCalls() { calls.clear(); }

  std::vector<Record> calls;
  std::vector<std::uint16_t> openedPorts;  // the port number of every driver the layer asked for
  bool carrier = true;
  std::uint16_t initializeAnswer = platform::kFossilSignature;
  std::deque<std::uint8_t> input;
  std::string output;
  // Status calls that still report output waiting before "output buffer empty" shows.
  int statusCallsUntilOutputEmpty = 0;
  bool dtr = true;
  bool breakOn = false;
  bool xtermCaller = false;
  bool ansiTerminal = false;  // answered an ",auto" link's probe
};

// Makes the serial layer use `port` for every port it opens (until ResetRuntimeState), seen
// through `layer` when one is given (a link layer such as the xterm one).
using LinkLayer = std::function<std::unique_ptr<platform::PortDriver>(std::unique_ptr<platform::PortDriver>)>;
void InstallFakePort(FakePort& port, LinkLayer layer = {});

}  // namespace tolven::test_support
