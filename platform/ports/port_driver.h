// The serial driver interface, the FOSSIL driver's eight functions, answered for one port by
// a driver object. Port n (COM1 = 0) is configured by DOOR_COM<n+1>:
//   stdio (default)  the caller on standard input and output
//   fd:N             an inherited socket or terminal descriptor
//   tcp:HOST:PORT    listen, accept one caller, speak telnet
//   /dev/...         a serial line with a modem
//   door32[:PATH]    the link DOOR32.SYS names (comm type 0 local, 1 serial line, 2 telnet socket)
//   connect:HOST:PORT  connect to the board's port for this call (",telnet" when it speaks telnet)
// with optional suffixes in any order: ",utf8" for a caller whose terminal speaks UTF-8,
// ",xterm" for a caller on an xterm-class terminal, ",auto" to ask the caller's terminal which
// of the two it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tolven::platform {

// Status word bits.
inline constexpr std::uint16_t kStatusCarrier = 0x0080;
inline constexpr std::uint16_t kStatusInputReady = 0x0100;
inline constexpr std::uint16_t kStatusOutputEmpty = 0x4000;
inline constexpr std::uint16_t kFossilSignature = 0x1954;

class PortDriver {
 public:
  virtual ~PortDriver() = default;
  virtual std::uint16_t Initialize() = 0;  // answers kFossilSignature on success
  virtual void Deinitialize() = 0;         // releases the port, keeps the call
  virtual std::uint16_t Status() = 0;
  virtual void Transmit(std::uint8_t ch) = 0;  // waits only while the transmit buffer is full
  // A run of bytes, as a transmit of each after a status request that shows carrier would
  // send it. A driver with a buffer of its own takes the run at once and checks the carrier
  // for the run.
  virtual void TransmitRun(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      if ((Status() & kStatusCarrier) != 0) Transmit(byte);
    }
  }
  // Starts writing out what the transmit buffer holds, without waiting: the program is about
  // to wait until it is sent. A driver that sends at once has nothing to do.
  virtual void WriteOut() {}
  virtual std::uint8_t Receive() = 0;  // waits for a byte
  virtual void PurgeOutput() = 0;
  virtual void SetDtr(bool raise) = 0;  // lowering hangs up
  virtual void SetBreak(bool on) = 0;
  // How an external program finds this link in DOOR_COM<n> ("fd:N", "stdio", ...), empty
  // when the link cannot be handed on.
  virtual std::string InheritedLink() const { return {}; }
  // The descriptor the caller's bytes arrive on, or -1; the sysop's console never takes the
  // terminal behind it.
  virtual int CallerFd() const { return -1; }
  // The caller is on an xterm-class terminal, which speaks ANSI but no AVATAR.
  virtual bool XtermCaller() const { return false; }
  // The caller's terminal answered the ",auto" probe, so it speaks ANSI.
  virtual bool AnsiTerminal() const { return false; }
  // The terminal type a telnet client named (TTYPE), empty when none did.
  virtual std::string TerminalType() const { return {}; }
  // The board says the call is local: there is no caller link at all.
  virtual bool LocalCall() const { return false; }
};

// The driver for port n from the environment; never null (a bad setting yields a driver
// whose Initialize fails and which has logged why through the setup-failure text).
std::unique_ptr<PortDriver> MakePortDriver(std::uint16_t port);

// Called again and again while a link waits for room to send (its transmit buffer full and
// the caller not taking bytes), so that the program keeps polling; it may end the program.
void SetSendWaitHook(std::function<void()> hook);
// Runs that hook; a loop that waits for the output to drain calls it on every round.
void RunSendWaitHook();

// Why the last driver set-up failed (names the DOOR_COM<n> value), empty when it did not.
std::string LastPortSetupError();

}  // namespace tolven::platform
