#include "platform/ports/port_tcp.h"

#include <cstddef>
// libtelnet.h needs size_t declared before it.
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"
#include "platform/ports/port_fd.h"

namespace tolven::platform::port {
namespace {

constexpr std::uint8_t kIac = TELNET_IAC;

// What the door agrees to: binary both ways, echo and suppress go-ahead on its side.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
// The same, and the client's terminal type asked for.
const telnet_telopt_t kOptionsWithTerminalType[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
constexpr std::uint8_t kTerminalTypeIs = 0;

bool IsNegotiation(std::uint8_t command) {
  return command == TELNET_WILL || command == TELNET_WONT || command == TELNET_DO || command == TELNET_DONT;
}

}  // namespace

TelnetProtocol::TelnetProtocol(Bytes toClient, Bytes keys, bool askTerminalType)
    : toClient_(std::move(toClient)),
      keys_(std::move(keys)),
      telnet_(telnet_init(askTerminalType ? kOptionsWithTerminalType : kOptions, &OnEvent, 0, this)),
      askTerminalType_(askTerminalType) {}

TelnetProtocol::~TelnetProtocol() { telnet_free(telnet_); }

void TelnetProtocol::Start() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  if (askTerminalType_) telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
}

// IAC SB TTYPE IS <name> IAC SE gives the name once; any other subnegotiation is dropped.
void TelnetProtocol::EndSubnegotiation() {
  if (askTerminalType_ && subOption_ == TELNET_TELOPT_TTYPE && terminalType_.empty() && subBytes_.size() > 1 &&
      subBytes_.size() <= kMaxTerminalType + 1 && static_cast<std::uint8_t>(subBytes_[0]) == kTerminalTypeIs) {
    const std::string name = subBytes_.substr(1);
    const bool printable = std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
    if (printable) terminalType_ = name;
  }
  subBytes_.clear();
}

// Before libtelnet sees the bytes, subnegotiations are taken out:
//   IAC SB <option> ... IAC SE   dropped, with IAC IAC inside as an escaped 255
//   IAC SB ... IAC <other>       ends the subnegotiation; IAC <other> is a command
// (libtelnet itself reads the byte after IAC SB as the option, whatever it is). Everything
// else goes to libtelnet, which answers negotiations and hands back the data bytes.
void TelnetProtocol::FromClient(const std::uint8_t* bytes, std::size_t n) {
  passed_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    switch (filter_) {
      case Filter::Data:
        if (b == kIac) {
          filter_ = Filter::Iac;
        } else {
          passed_.push_back(static_cast<char>(b));
        }
        break;
      case Filter::Iac:
        if (b == TELNET_SB) {
          filter_ = Filter::SubOption;
          break;
        }
        passed_.push_back(static_cast<char>(kIac));
        passed_.push_back(static_cast<char>(b));
        filter_ = IsNegotiation(b) ? Filter::Option : Filter::Data;
        break;
      case Filter::Option:
        passed_.push_back(static_cast<char>(b));
        filter_ = Filter::Data;
        break;
      case Filter::SubOption:
        subOption_ = b;
        subBytes_.clear();
        filter_ = Filter::Sub;
        break;
      case Filter::Sub:
        if (b == kIac) {
          filter_ = Filter::SubIac;
        } else if (subBytes_.size() <= kMaxTerminalType + 1) {
          subBytes_.push_back(static_cast<char>(b));
        }
        break;
      case Filter::SubIac:
        if (b == TELNET_SE) {
          EndSubnegotiation();
          filter_ = Filter::Data;
        } else if (b == kIac) {
          if (subBytes_.size() <= kMaxTerminalType + 1) subBytes_.push_back(static_cast<char>(b));
          filter_ = Filter::Sub;
        } else if (b == TELNET_SB) {
          subBytes_.clear();
          filter_ = Filter::SubOption;
        } else {
          subBytes_.clear();
          passed_.push_back(static_cast<char>(kIac));
          passed_.push_back(static_cast<char>(b));
          filter_ = IsNegotiation(b) ? Filter::Option : Filter::Data;
        }
        break;
    }
  }
  if (!passed_.empty()) telnet_recv(telnet_, passed_.data(), passed_.size());
}

// Telnet ends a line with CR LF and sends a lone CR as CR NUL; the door knows Enter as CR,
// so the LF or NUL after a CR is dropped.
void TelnetProtocol::Keys(const char* bytes, std::size_t n) {
  std::uint8_t keys[256];
  std::size_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    const bool lineEndTail = afterCr_ && (b == '\n' || b == 0);
    afterCr_ = b == '\r';
    if (lineEndTail) continue;
    keys[count++] = b;
    if (count == sizeof keys) {
      keys_(keys, count);
      count = 0;
    }
  }
  if (count > 0) keys_(keys, count);
}

void TelnetProtocol::OnEvent(telnet_t* telnet, telnet_event_t* event, void* self) {
  auto& protocol = *static_cast<TelnetProtocol*>(self);
  switch (event->type) {
    case TELNET_EV_DATA: protocol.Keys(event->data.buffer, event->data.size); break;
    case TELNET_EV_SEND:
      protocol.toClient_(reinterpret_cast<const std::uint8_t*>(event->data.buffer), event->data.size);
      break;
    case TELNET_EV_DO:
      if (event->neg.telopt == TELNET_TELOPT_BINARY) protocol.binaryToClient_ = true;
      break;
    case TELNET_EV_DONT:
      if (event->neg.telopt == TELNET_TELOPT_BINARY) protocol.binaryToClient_ = false;
      break;
    case TELNET_EV_WILL:
      if (event->neg.telopt == TELNET_TELOPT_TTYPE && protocol.askTerminalType_) telnet_ttype_send(telnet);
      break;
    default:
      // Commands (IP, AYT, BRK, ...), the client's own options and protocol warnings do not
      // concern the door.
      break;
  }
}

namespace {

Descriptor Listen(const std::string& host, std::uint16_t port, std::string& why) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (const int error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); error != 0) {
    why = std::string("cannot resolve the host: ") + ::gai_strerror(error);
    return {};
  }
  int lastError = 0;
  Descriptor listener;
  for (addrinfo* a = found; a != nullptr && !listener.Valid(); a = a->ai_next) {
    Descriptor s(sys::Socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol));
    if (!s.Valid()) {
      lastError = errno;
      continue;
    }
    const int one = 1;
    ::setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (sys::Bind(s.Get(), a->ai_addr, a->ai_addrlen) != 0 || sys::Listen(s.Get(), 1) != 0) {
      lastError = errno;
      continue;
    }
    listener = std::move(s);
  }
  ::freeaddrinfo(found);
  if (!listener.Valid()) why = "cannot listen: " + ErrnoText(lastError);
  return listener;
}

Descriptor AcceptCaller(const std::string& host, std::uint16_t port, std::string& why) {
  Descriptor listener = Listen(host, port, why);
  if (!listener.Valid()) return {};
  for (;;) {
    pollfd fd{listener.Get(), POLLIN, 0};
    if (sys::Poll(&fd, 1, -1) < 0) {
      // An ending signal stays pending: the door ends as that signal says, not as a failed link.
      if (ClassifyErrno(errno) == IoFailure::Interrupted && !EndRequested()) continue;
      why = "stopped while waiting for a caller";
      return {};
    }
    // Without SOCK_CLOEXEC: an external program inherits the call.
    Descriptor caller(sys::Accept4(listener.Get(), nullptr, nullptr, 0));
    if (caller.Valid()) return caller;
    const IoFailure failure = ClassifyErrno(errno);
    if (failure == IoFailure::Fatal) {
      why = "cannot accept a caller: " + ErrnoText(errno);
      return {};
    }
  }
}

class TelnetLink final : public DescriptorLink {
 public:
  TelnetLink(std::string link, SocketSource source, bool negotiate, bool askTerminalType)
      : DescriptorLink(std::move(link)),
        source_(std::move(source)),
        negotiate_(negotiate),
        protocol_([this](const std::uint8_t* bytes, std::size_t n) { ToClient(bytes, n); },
                  [this](const std::uint8_t* bytes, std::size_t n) { ToDoor(bytes, n); }, askTerminalType) {}

  std::string TerminalType() const override { return protocol_.TerminalType(); }

  void SetBreak(bool on) override {
    if (on && Carrier()) {
      Queue(kIac);
      Queue(TELNET_BREAK);
    }
  }

 protected:
  bool Connect() override {
    if (connected_) return true;
    if (!AttachSocket(source_)) return false;
    connected_ = true;
    if (negotiate_) protocol_.Start();
    return true;
  }

  void Received(const std::uint8_t* bytes, std::size_t n) override { protocol_.FromClient(bytes, n); }
  bool ReadingMayReply() const override { return true; }

  // IAC is doubled, and outside binary mode a CR is followed by NUL; runs between such bytes
  // are queued as they are.
  void QueueText(std::span<const std::uint8_t> text) override {
    const bool binary = protocol_.BinaryToClient();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t ch = text[i];
      if (ch == kIac) {
        QueueRun(text.subspan(start, i + 1 - start));
        start = i;  // the IAC again, at the head of the next run
      } else if (ch == '\r' && !binary) {
        QueueRun(text.subspan(start, i + 1 - start));
        Queue(0);
        start = i + 1;
      }
    }
    QueueRun(text.subspan(start));
  }

 private:
  void ToClient(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Queue(bytes[i]);
  }
  void ToDoor(const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) QueueKey(bytes[i]);
  }

  SocketSource source_;
  bool negotiate_;
  TelnetProtocol protocol_;
  bool connected_ = false;
};

}  // namespace

std::string ListenProblem(const std::string& host, std::uint16_t port) {
  std::string why;
  static_cast<void>(Listen(host, port, why));
  return why;
}

SocketSource ListenForCaller(std::string host, std::uint16_t port) {
  return [host = std::move(host), port](std::string& why) { return AcceptCaller(host, port, why); };
}

std::unique_ptr<PortDriver> MakeTelnetLink(std::string link, SocketSource source, bool negotiate,
                                           bool askTerminalType) {
  return std::make_unique<TelnetLink>(std::move(link), std::move(source), negotiate, askTerminalType);
}

}  // namespace tolven::platform::port
