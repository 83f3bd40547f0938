// A caller link on descriptors: the base of every driver. It keeps the FOSSIL driver's
// transmit buffer and a receive buffer, and it talks to the descriptors only when the program
// polls or waits:
//  - Transmit appends to the buffer; it writes only when the buffer is full.
//  - A status request right after a transmit answers from what the link already knows, so a
//    program sending text pays one status and one transmit call per byte and no system call.
//    A status request with no transmit since the last one is a poll: it writes out what is
//    buffered, reads what has arrived and notices a hang-up.
//  - As a wait source the link writes out its buffer before every idle wait and wakes the
//    wait when the caller's bytes arrive.
// Carrier is present from Initialize until the peer closes (a read of 0), the descriptor
// reports the other side gone (EPIPE, ECONNRESET, EIO) or the link is hung up.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"
#include "platform/console/wait_sources.h"

namespace tolven::platform::port {

class DescriptorLink : public PortDriver, public WaitSource {
 public:
  // `link` is the setting as "DOOR_COMn=value", for set-up failure texts.
  explicit DescriptorLink(std::string link);
  ~DescriptorLink() override;

  std::uint16_t Initialize() override;
  void Deinitialize() override;
  std::uint16_t Status() override;
  void Transmit(std::uint8_t ch) override;
  std::uint8_t Receive() override;
  void PurgeOutput() override;
  void SetDtr(bool raise) override;
  void SetBreak(bool on) override;
  std::string InheritedLink() const override;
  int CallerFd() const override { return inFd_; }

  int InputFd() const override;
  void FlushOutput() override;
  int PendingOutputFd() const override;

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
  // Carrier as the line itself reports it, asked at every poll.
  virtual bool LineCarrier() { return true; }
  // Ends the call: shuts a socket down, closes a terminal.
  virtual void HangUpLine();

  // Appends to the transmit buffer, writing out first while it is full.
  void Queue(std::uint8_t byte);
  void QueueKey(std::uint8_t key) { received_.Push(key); }
  void Fail(std::string_view why) const { SetPortSetupError(link_, why); }
  void LoseCarrier();
  bool Carrier() const { return carrier_; }
  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }
  bool IsSocket() const { return isSocket_; }
  bool IsTerminal() const { return isTerminal_; }

 private:
  void Poll();
  std::uint16_t ReleasedStatus();
  void MakeRoom();  // waits until the transmit buffer has room or carrier is gone
  void WaitForRoom();
  bool DiscardStuckOutput();
  bool WriteSome();  // non-blocking; true when it wrote anything
  void WriteAll();   // waits until everything is out or carrier is gone
  void ReadSome();
  void WaitFor(short events, int timeoutMilliseconds);
  void RestoreDescriptors();

  std::string link_;
  int inFd_ = -1, outFd_ = -1;
  bool adopt_ = false;
  Descriptor ownedIn_, ownedOut_;
  bool isSocket_ = false, isTerminal_ = false;
  bool initialized_ = false, carrier_ = false, hungUp_ = false;
  bool sentSinceStatus_ = false;
  std::optional<std::uint32_t> stalledSince_;  // tick count since which nothing went out
  int savedInFlags_ = 0, savedOutFlags_ = 0;
  std::optional<termios> savedTerminal_;
  TransmitBuffer transmit_;
  ReceiveBuffer received_;
};

// fd:N, an inherited socket or terminal descriptor; the link owns it from now on.
std::unique_ptr<PortDriver> MakeDescriptorLink(std::string link, int fd);

}  // namespace tolven::platform::port
