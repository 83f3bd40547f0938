#include "platform/ports/port_auto.h"

#include <algorithm>
#include <string_view>

#include "platform/console/clock.h"
#include "platform/console/wait_sources.h"
#include "platform/ports/port_link.h"
#include "platform/ports/port_utf8.h"
#include "platform/ports/port_xterm.h"
#include "platform/ports/terminal_probe.h"

namespace tolven::platform::port {
namespace {

using Clock = std::chrono::steady_clock;

// How long the start of a possible answer is held back from the door while the rest is
// awaited; a lone ESC key waits this long while answers are still awaited.
constexpr std::chrono::milliseconds kHoldLimit{500};
// Answers that come later than this after the probe are no longer awaited.
constexpr std::chrono::seconds kLateAnswerWindow{60};

// The caller's link with the terminal's answers taken out of what it receives.
class AnswerFilter final : public PortDriver {
 public:
  explicit AnswerFilter(std::unique_ptr<PortDriver> link) : link_(std::move(link)) {}

  std::uint16_t Initialize() override { return link_->Initialize(); }
  void Deinitialize() override { link_->Deinitialize(); }
  std::uint16_t Status() override {
    if (PassingThrough()) return link_->Status();
    std::uint16_t status = TakeInput();
    status &= static_cast<std::uint16_t>(~kStatusInputReady);
    if (!keys_.Empty()) status |= kStatusInputReady;
    return status;
  }
  void Transmit(std::uint8_t ch) override { link_->Transmit(ch); }
  void TransmitRun(std::span<const std::uint8_t> bytes) override { link_->TransmitRun(bytes); }
  void WriteOut() override { link_->WriteOut(); }
  std::uint8_t Receive() override {
    for (;;) {
      if (!keys_.Empty()) return keys_.Pop();
      if (PassingThrough()) return link_->Receive();
      // Someone waits for a key: held bytes that nothing follows yet are keys.
      if (scanner_.Holding() && (TakeInput() & kStatusInputReady) == 0 && keys_.Empty()) {
        scanner_.Release([this](std::uint8_t key) { keys_.Push(key); });
        continue;
      }
      if (keys_.Empty()) Feed(link_->Receive());
    }
  }
  void PurgeOutput() override { link_->PurgeOutput(); }
  void SetDtr(bool raise) override { link_->SetDtr(raise); }
  void SetBreak(bool on) override { link_->SetBreak(on); }
  std::string InheritedLink() const override { return link_->InheritedLink(); }
  int CallerFd() const override { return link_->CallerFd(); }
  bool LocalCall() const override { return link_->LocalCall(); }
  std::string TerminalType() const override { return link_->TerminalType(); }

  // Sends the probe and waits for its answers, at most `wait`; the waiting goes through the
  // program's wait sources, so it blocks in poll() until the caller's bytes come.
  TerminalFound Probe(std::chrono::milliseconds wait) {
    scanner_.Await(kProbeAnswers);
    const auto* probe = reinterpret_cast<const std::uint8_t*>(kTerminalProbe.data());
    link_->TransmitRun({probe, kTerminalProbe.size()});
    link_->WriteOut();
    probedAt_ = Clock::now();
    const auto deadline = probedAt_ + wait;
    for (;;) {
      const std::uint16_t status = TakeInput();
      if (scanner_.Answers().size() >= static_cast<std::size_t>(kProbeAnswers)) break;
      if ((status & kStatusCarrier) == 0) break;
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      WaitOnSources(static_cast<int>(std::min<std::int64_t>(left.count(), kTickMicroseconds)));
    }
    return ReadProbeAnswers(scanner_.Answers(), link_->TerminalType());
  }

 private:
  bool PassingThrough() const { return keys_.Empty() && scanner_.Awaited() == 0 && !scanner_.Holding(); }

  // Moves what the link has received through the scanner; answers the link's status.
  std::uint16_t TakeInput() {
    if (scanner_.Awaited() > 0 && Clock::now() - probedAt_ > kLateAnswerWindow) scanner_.Await(-scanner_.Awaited());
    if (scanner_.Holding() && Clock::now() - heldSince_ > kHoldLimit) {
      scanner_.Release([this](std::uint8_t key) { keys_.Push(key); });
    }
    std::uint16_t status = link_->Status();
    while ((status & kStatusInputReady) != 0 && keys_.Room() > 0) {
      Feed(link_->Receive());
      status = link_->Status();
    }
    return status;
  }

  void Feed(std::uint8_t byte) {
    const bool wasHolding = scanner_.Holding();
    scanner_.Feed(byte, [this](std::uint8_t key) {
      if (keys_.Full()) keys_.Compact();
      if (!keys_.Full()) keys_.Push(key);
    });
    if (!wasHolding && scanner_.Holding()) heldSince_ = Clock::now();
  }

  std::unique_ptr<PortDriver> link_;
  AnswerScanner scanner_;
  ReceiveBuffer keys_;
  Clock::time_point probedAt_{}, heldSince_{};
};

class AutoLink final : public PortDriver {
 public:
  AutoLink(std::unique_ptr<PortDriver> link, AutoOptions options) : options_(options) {
    auto filter = std::make_unique<AnswerFilter>(std::move(link));
    filter_ = filter.get();
    chain_ = std::move(filter);
  }

  std::uint16_t Initialize() override {
    const std::uint16_t answer = chain_->Initialize();
    if (answer != kFossilSignature || probed_) return answer;
    probed_ = true;
    if (chain_->LocalCall()) return answer;
    found_ = filter_->Probe(options_.wait);
    // The xterm layer counts cells in code page 437, before the UTF-8 layer makes them longer.
    if (found_.utf8 || options_.utf8) chain_ = MakeUtf8Link(std::move(chain_));
    if (found_.xterm || options_.xterm) chain_ = MakeXtermLink(std::move(chain_));
    return answer;
  }
  void Deinitialize() override { chain_->Deinitialize(); }
  std::uint16_t Status() override { return chain_->Status(); }
  void Transmit(std::uint8_t ch) override { chain_->Transmit(ch); }
  void TransmitRun(std::span<const std::uint8_t> bytes) override { chain_->TransmitRun(bytes); }
  void WriteOut() override { chain_->WriteOut(); }
  std::uint8_t Receive() override { return chain_->Receive(); }
  void PurgeOutput() override { chain_->PurgeOutput(); }
  void SetDtr(bool raise) override { chain_->SetDtr(raise); }
  void SetBreak(bool on) override { chain_->SetBreak(on); }
  std::string InheritedLink() const override { return chain_->InheritedLink(); }
  int CallerFd() const override { return chain_->CallerFd(); }
  bool XtermCaller() const override { return chain_->XtermCaller(); }
  bool AnsiTerminal() const override { return found_.answered; }
  bool LocalCall() const override { return chain_->LocalCall(); }
  std::string TerminalType() const override { return filter_->TerminalType(); }

 private:
  AutoOptions options_;
  std::unique_ptr<PortDriver> chain_;
  AnswerFilter* filter_ = nullptr;  // the innermost layer of chain_
  bool probed_ = false;
  TerminalFound found_;
};

}  // namespace

std::unique_ptr<PortDriver> MakeAutoLink(std::unique_ptr<PortDriver> link, AutoOptions options) {
  return std::make_unique<AutoLink>(std::move(link), options);
}

}  // namespace tolven::platform::port
