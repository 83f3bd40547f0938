// A caller link on descriptors: the base of every driver. It keeps the FOSSIL driver's
// transmit buffer and a receive buffer, and it talks to the descriptors as seldom as it can:
//  - Transmit and TransmitRun append to the buffer, which is written out once it holds
//    kWriteOutBytes, whenever the program waits (as a wait source) or waits for the output
//    (WriteOut), and when the link is released.
//  - While the program sends, a status request answers from what the link knows, and looks at
//    the link in full (writes out, reads, notices a hang-up) only every kLookEveryBytes bytes
//    or kLookEvery of time. The poll between two pieces of output (the status after the
//    sender's own carrier check) reads what has arrived: on a socket or pipe only once the
//    kernel has signalled (SIGIO) that bytes or a hang-up came, elsewhere with one read. So a
//    key or a hang-up is seen at the first poll after it reaches the link.
//  - A program that asks again and again without sending waits for something: each request
//    looks in full. An idle wait that found the link quiet stands for such a look, so the
//    key-wait loop makes no system call of its own between waits.
// Carrier is present from Initialize until the peer closes (a read of 0), the descriptor
// reports the other side gone (EPIPE, ECONNRESET, EIO) or the link is hung up.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/console/wait_sources.h"
#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"

namespace tolven::platform::port {

class DescriptorLink : public PortDriver, public WaitSource {
 public:
  // `link` is the setting as "DOOR_COMn=value", for set-up failure texts.
  explicit DescriptorLink(std::string link);
  ~DescriptorLink() override;

  std::uint16_t Initialize() override;
  void Deinitialize() override;
  std::uint16_t Status() override;
  void Transmit(std::uint8_t ch) final;
  void TransmitRun(std::span<const std::uint8_t> bytes) final;
  void WriteOut() override;
  std::uint8_t Receive() override;
  void PurgeOutput() override;
  void SetDtr(bool raise) override;
  void SetBreak(bool on) override;
  std::string InheritedLink() const override;
  int CallerFd() const override { return inFd_; }

  int InputFd() const override;
  void FlushOutput() override;
  int PendingOutputFd() const override;
  void AfterWait(bool inputReady) override;
  int WaitLimitMicroseconds() const override;

  static constexpr std::size_t kWriteOutBytes = 8192;
  static constexpr std::size_t kLookEveryBytes = 4096;
  static constexpr std::chrono::milliseconds kLookEvery{2};

 protected:
  // The descriptors the link runs on; owned ones become the link's at Initialize and are
  // closed with it.
  void Attach(int inFd, int outFd, bool owned);
  // Attaches the socket `source` gives, the first time only; false, with the set-up error
  // recorded, when it gives none.
  bool AttachSocket(const SocketSource& source);
  // What a kind of link does before its descriptors are checked (accepting a caller,
  // opening a device). False, with the set-up error recorded, when there is no link.
  virtual bool Connect() { return true; }
  // Bytes read from the link; by default they are the caller's bytes as they are.
  virtual void Received(const std::uint8_t* bytes, std::size_t n);
  // Whether reading may queue bytes to send (telnet answers negotiations). Such a link reads
  // nothing while it waits for room to send, so that a peer who sends and never reads cannot
  // make each wait queue another answer and wait again.
  virtual bool ReadingMayReply() const { return false; }
  // Carrier as the line itself reports it, asked at every poll.
  virtual bool LineCarrier() { return true; }
  // Whether LineCarrier must be asked (no descriptor event tells of its loss), so that a wait
  // looks again within a tick.
  virtual bool CarrierOnlyWhenAsked() const { return false; }
  // Ends the call: shuts a socket down, closes a terminal.
  virtual void HangUpLine();

  // The caller's text on its way into the transmit buffer. A kind of link that must change it
  // (telnet doubles IAC) overrides this and queues what it makes with QueueRun.
  virtual void QueueText(std::span<const std::uint8_t> text) { QueueRun(text); }
  // Appends to the transmit buffer, writing out first while it is full.
  void QueueRun(std::span<const std::uint8_t> bytes);
  void Queue(std::uint8_t byte);
  void QueueKey(std::uint8_t key) { received_.Push(key); }
  void Fail(std::string_view why) const { SetPortSetupError(link_, why); }
  void LoseCarrier();
  bool Carrier() const { return carrier_; }
  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }

 private:
  enum class LookKind { None, Input, Full };
  LookKind LookDue() const;
  void LookForInput();
  void Look();
  std::uint16_t ReleasedStatus();
  void MakeRoom();  // waits until the transmit buffer has room or carrier is gone
  void WaitForRoom();
  bool DiscardStuckOutput();
  bool WriteSome();  // non-blocking; true when it wrote anything
  void WriteAll();   // waits until everything is out or carrier is gone
  void ReadSome();
  bool ReadingHeld() const { return waitingForRoom_ && ReadingMayReply(); }
  void WaitFor(short events, int timeoutMilliseconds);
  void RestoreDescriptors();

  std::string link_;
  int inFd_ = -1, outFd_ = -1;
  bool adopt_ = false;
  Descriptor ownedIn_, ownedOut_;
  bool isSocket_ = false, isTerminal_ = false;
  bool signalsInput_ = false;  // SIGIO tells of input and hang-ups
  bool initialized_ = false, carrier_ = false, hungUp_ = false;
  bool waitingForRoom_ = false;
  std::optional<std::uint32_t> stalledSince_;  // tick count since which nothing went out
  // Bytes handed over since the link was last looked at, and when that was. A look that an
  // idle wait made (it found the link quiet) may be answered from until kLookEvery is up.
  std::size_t handedSinceLook_ = 0;
  int statusesSinceTransmit_ = 2;  // counts to 2
  std::chrono::steady_clock::time_point lastLook_{};
  bool quietAfterWait_ = false;
  bool lossUntold_ = false;  // carrier lost since the last status or wait
  int savedInFlags_ = 0, savedOutFlags_ = 0;
  std::optional<termios> savedTerminal_;
  TransmitBuffer transmit_;
  ReceiveBuffer received_;
};

// fd:N, an inherited socket or terminal descriptor; the link owns it from now on.
std::unique_ptr<PortDriver> MakeDescriptorLink(std::string link, int fd);

}  // namespace tolven::platform::port
