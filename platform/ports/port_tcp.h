// Telnet links. tcp:HOST:PORT listens there, waits as long as it takes for one caller and
// opens the call with its own negotiation: the door offers binary transmission both ways,
// echoes itself and suppresses go-ahead, so a telnet client sends every key as it is typed
// and shows only what the door sends. A socket that a board hands on (DOOR32.SYS, connect:)
// carries a call the board has negotiated already: the door starts no negotiation there and
// only answers what the client asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ports/port_driver.h"
#include "platform/ports/port_link.h"

struct telnet_t;
union telnet_event_t;

namespace tolven::platform::port {

// The telnet protocol of one call, without sockets: the caller's bytes go in, the keys come
// out, and what the protocol has to say to the client goes to `toClient`. Telnet commands
// and subnegotiations never become keys. Subnegotiations are consumed and dropped here, as
// the door asks for none, so a client cannot make the parser hold or act on their content
// whatever it sends. The one exception is the terminal type (TTYPE), when the door asks for
// it: the first name the client gives, printable ASCII up to kMaxTerminalType characters.
class TelnetProtocol {
 public:
  using Bytes = std::function<void(const std::uint8_t* bytes, std::size_t n)>;
  static constexpr std::size_t kMaxTerminalType = 40;
  TelnetProtocol(Bytes toClient, Bytes keys, bool askTerminalType = false);
  ~TelnetProtocol();
  TelnetProtocol(const TelnetProtocol&) = delete;
  TelnetProtocol& operator=(const TelnetProtocol&) = delete;

  // The opening negotiation: WILL BINARY, DO BINARY, WILL ECHO, WILL SUPPRESS-GO-AHEAD, and
  // DO TERMINAL-TYPE when asked to ask.
  void Start();
  void FromClient(const std::uint8_t* bytes, std::size_t n);
  // True once the client has agreed to receive binary; until then a CR goes out as CR NUL.
  bool BinaryToClient() const { return binaryToClient_; }
  const std::string& TerminalType() const { return terminalType_; }

 private:
  enum class Filter { Data, Iac, Option, SubOption, Sub, SubIac };
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Keys(const char* bytes, std::size_t n);
  void EndSubnegotiation();

  Bytes toClient_, keys_;
  telnet_t* telnet_ = nullptr;
  Filter filter_ = Filter::Data;
  std::string passed_;  // the filtered bytes of one FromClient, for libtelnet
  bool afterCr_ = false;
  bool binaryToClient_ = false;
  bool askTerminalType_ = false;
  std::uint8_t subOption_ = 0;
  std::string subBytes_;  // of a subnegotiation, at most kMaxTerminalType + 2 (one too many)
  std::string terminalType_;
};

// tcp:HOST:PORT: listens and accepts one caller; a signal that ends the program ends the wait.
SocketSource ListenForCaller(std::string host, std::uint16_t port);
// Why tcp:HOST:PORT could not listen now ("cannot listen: Address already in use"), empty when
// it could; the port is taken and let go at once.
std::string ListenProblem(const std::string& host, std::uint16_t port);

// `negotiate`: the door opens the call with its own offers (a call it accepted itself);
// `askTerminalType`: among them, it asks for the terminal type.
std::unique_ptr<PortDriver> MakeTelnetLink(std::string link, SocketSource source, bool negotiate,
                                           bool askTerminalType = false);

}  // namespace tolven::platform::port
