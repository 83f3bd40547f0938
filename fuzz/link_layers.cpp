// The link layers over any input: the ",xterm" column tracking over any bytes the door may
// send, a "door32" link set up from any DOOR32.SYS, with the xterm layer on top, driven with
// any bytes from the caller, and the ",auto" link's picking of the terminal's answers out of
// any bytes from the caller.
//
// Input: byte 0 bits 0 and 1 pick the layer, and the other bits the length of the pieces fed
// at once (xterm) or how many answers are awaited (answers).
//  - xterm: the rest is what the door sends. Every byte of it comes out, in order, with only
//    the link's few additions between, and the column stays within the 80 columns.
//  - door32: the rest, up to the first line end, is DOOR32.SYS's comm type line; the handle
//    line names the harness's own socket (so no descriptor of the fuzzer is ever taken); what
//    follows up to a NUL is the rest of the file, and the bytes after the NUL are what the
//    caller sends before hanging up. The door echoes every key it gets until carrier goes.
//  - answers: the rest is what the caller sends. No more answers are taken than awaited, and
//    every byte that is not part of one comes out as a key, in order.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/ports/port_door32.h"
#include "platform/ports/port_xterm.h"
#include "platform/ports/terminal_probe.h"

namespace {

using namespace tolven;

void Check(bool holds) {
  if (!holds) std::abort();
}

// Each added sequence is short; a bound per byte sent catches a link that adds without end.
constexpr std::size_t kMostAddedPerByte = 16;

void FeedXterm(std::string_view sent, std::size_t piece) {
  platform::port::XtermCursor cursor;
  std::string out;
  for (std::size_t at = 0; at < sent.size(); at += piece) {
    const std::string_view part = sent.substr(at, piece);
    cursor.Feed(
        std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()),
        [&out](const std::uint8_t* bytes, std::size_t n) { out.append(reinterpret_cast<const char*>(bytes), n); });
    Check(cursor.Column() >= 0 && cursor.Column() <= platform::port::XtermCursor::kColumns);
  }
  Check(out.size() <= sent.size() * (kMostAddedPerByte + 1));
  // The door's bytes are all there, in order.
  std::size_t found = 0;
  for (std::size_t i = 0; i < out.size() && found < sent.size(); ++i) {
    if (out[i] == sent[found]) ++found;
  }
  Check(found == sent.size());
}

void ScanAnswers(std::string_view received, int awaited) {
  platform::port::AnswerScanner scanner;
  scanner.Await(awaited);
  std::string keys;
  const auto key = [&keys](std::uint8_t k) { keys.push_back(static_cast<char>(k)); };
  for (const char c : received) scanner.Feed(static_cast<std::uint8_t>(c), key);
  scanner.Release(key);
  Check(!scanner.Holding());
  Check(scanner.Answers().size() <= static_cast<std::size_t>(awaited));
  Check(scanner.Awaited() == awaited - static_cast<int>(scanner.Answers().size()));
  // Each answer is at least ESC [ digit ; digit R.
  Check(keys.size() + 6 * scanner.Answers().size() <= received.size());
  std::size_t found = 0;
  for (std::size_t i = 0; i < received.size() && found < keys.size(); ++i) {
    if (received[i] == keys[found]) ++found;
  }
  Check(found == keys.size());
  if (scanner.Answers().empty()) Check(keys == received);
}

void DriveDoor32(std::string_view rest) {
  static fuzz::WorkingClock clock(64, 1);
  platform::SetClock(&clock);
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return;
  const std::size_t lineEnd = rest.find('\n');
  const std::string_view commType = rest.substr(0, lineEnd);
  const std::string_view after = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 1);
  const std::size_t nul = after.find('\0');
  const std::string_view otherLines = after.substr(0, nul);
  const std::string_view callerBytes = nul == std::string_view::npos ? std::string_view() : after.substr(nul + 1);

  const fuzz::ScratchDir& dir = fuzz::ScratchDir::Get();
  dir.Write("DOOR32.SYS", std::string(commType) + "\r\n" + std::to_string(pair[0]) + "\r\n" + std::string(otherLines));
  std::unique_ptr<platform::PortDriver> link =
      platform::port::MakeXtermLink(platform::port::MakeDoor32Link("DOOR_COM1=door32", dir.Path("DOOR32.SYS")));
  if (link->Initialize() == platform::kFossilSignature) {
    for (std::size_t done = 0; done < callerBytes.size();) {
      const ssize_t n = ::send(pair[1], callerBytes.data() + done, callerBytes.size() - done, MSG_DONTWAIT);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::shutdown(pair[1], SHUT_WR);
    for (int round = 0; round < 1 << 16; ++round) {
      const std::uint16_t status = link->Status();
      if ((status & platform::kStatusCarrier) == 0) break;
      if ((status & platform::kStatusInputReady) != 0) link->Transmit(link->Receive());
    }
    link->Deinitialize();
  }
  link.reset();
  // A telnet link owns the socket and has closed it; any other leaves it to us.
  if (::fcntl(pair[0], F_GETFD) >= 0) ::close(pair[0]);
  ::close(pair[1]);
  platform::SetClock(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) == 0) {
    FeedXterm(rest, 1 + (data[0] >> 1));
  } else if ((data[0] & 2) == 0) {
    DriveDoor32(rest);
  } else {
    ScanAnswers(rest, data[0] >> 2);
  }
  return 0;
}
