// The telnet layer against a client that never reads: the client sends any bytes (option
// negotiations, commands, subnegotiations, keys) again and again until its socket is full,
// while the door sends page after page and looks at the link as it waits for room. Every wait
// ends once the call is ending (what the client does not take is dropped after a while), and
// no wait ever stacks another under it.
//
// Input: byte 0 bits 0-3 are the pages of 4 KiB the door sends (1-16), bit 4 whether the door
// opens with its own negotiation; the rest is what the client sends.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_tcp.h"

namespace {

using namespace tolven;

void Check(bool holds) {
  if (!holds) std::abort();
}

// Sends `bytes` over and over until the socket takes no more (at most `most` bytes).
void Flood(int fd, std::string_view bytes, std::size_t most) {
  for (std::size_t sent = 0; sent < most && !bytes.empty();) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static fuzz::WorkingClock clock(64, 1);
  platform::SetClock(&clock);
  const int pages = 1 + (data[0] & 0x0F);
  const bool negotiate = (data[0] & 0x10) != 0;
  const std::string_view client(reinterpret_cast<const char*>(data) + 1, size - 1);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 0;
  const int small = 4096;
  ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(pair[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  Flood(pair[1], client, 1 << 18);

  auto link = platform::port::MakeTelnetLink(
      "DOOR_COM1=tcp:fuzz", [fd = pair[0]](std::string&) { return platform::port::Descriptor(fd); }, negotiate);
  int waits = 0;
  platform::SetSendWaitHook([&] {
    Check(fuzz::StackUsed() < fuzz::kStackLimit);
    Flood(pair[1], client, 1 << 16);
    static_cast<void>(link->Status());
    if (++waits == 64) platform::RequestEnd();
  });
  fuzz::RunUntilEnd([&] {
    if (link->Initialize() != platform::kFossilSignature) return;
    const std::string page(4096, 'x');
    for (int i = 0; i < pages && (link->Status() & platform::kStatusCarrier) != 0; ++i) {
      link->TransmitRun(std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
      while ((link->Status() & platform::kStatusInputReady) != 0) link->Receive();
    }
    link->WriteOut();
    link->Deinitialize();
  });
  platform::SetSendWaitHook(nullptr);
  link.reset();
  ::close(pair[1]);
  platform::ClearEndRequests();
  platform::SetClock(nullptr);
  return 0;
}
