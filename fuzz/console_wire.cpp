// The console wire both ways, over any bytes and any split of them into reads.
//  - Door side: a console connected to the door's socket sends the bytes; the door reads
//    them as it polls. Whatever they hold, the keys it takes stay within the keyboard buffer,
//    the bytes typed into a program within their bound, and the door goes on serving.
//  - Console side: the bytes come from a door; the reader, taking its messages after each
//    read, holds at most one message and one read, and everything `tolven-console` prints of
//    a door's info or refusal is free of control bytes.
//
// Input: byte 0 bit 0 picks the side, bit 1 whether a program runs on the console's terminal
// (door side), and its other bits the length of the reads; the rest is the bytes.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/console/console.h"
#include "platform/console/console_wire.h"
#include "platform/console/presenter_socket.h"
#include "tools/console/shown_text.h"

namespace {

using namespace tolven;
namespace wire = platform::wire;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckShown(std::string_view text) {
  for (bool utf8 : {true, false}) {
    for (const char ch : console::ShownText(text, utf8, 24)) {
      const auto byte = static_cast<std::uint8_t>(ch);
      Check(byte >= 0x20 && byte != 0x7F);
    }
  }
}

void FromADoor(std::string_view bytes, std::size_t piece) {
  wire::Reader reader;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(bytes.substr(at, piece));
    while (auto message = reader.Next()) {
      if (message->type == wire::Type::Refused) CheckShown(message->payload);
      if (message->type != wire::Type::Info) continue;
      if (const auto info = wire::DecodeInfo(message->payload)) {
        CheckShown(info->caller);
        CheckShown(info->activity);
      }
    }
    Check(reader.Held() <= wire::kHeaderBytes + wire::kMaxPayload + piece);
  }
}

platform::SocketConsole& DoorSocket() {
  static const std::unique_ptr<platform::SocketConsole> socket = [] {
    ::setenv("DOOR_CONSOLE_DIR", fuzz::ScratchDir::Get().Path("consoles").c_str(), 1);
    std::string why;
    auto opened = platform::SocketConsole::Open(1, why);
    if (!opened) std::abort();
    return opened;
  }();
  return *socket;
}

std::size_t Keystrokes() {
  std::size_t keys = 0;
  const auto& pending = platform::Screen.pendingKeys;
  for (std::size_t i = 0; i < pending.size(); ++i, ++keys) {
    if (pending[i] == 0) ++i;
  }
  return keys;
}

void ToTheDoor(std::string_view bytes, std::size_t piece, bool programRunning) {
  platform::SocketConsole& door = DoorSocket();
  const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", door.Path().c_str());
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  if (programRunning) door.BeginProgram();
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view part = bytes.substr(at, piece);
    if (::send(client, part.data(), part.size(), MSG_DONTWAIT | MSG_NOSIGNAL) <= 0) break;
    door.PollKeys();
    door.FlushOutput();
    Check(Keystrokes() <= platform::kKeyboardBufferKeys);
    Check(door.TakeTyped().size() <= platform::kTypedBytes);
    char answer[4096];
    while (::recv(client, answer, sizeof answer, MSG_DONTWAIT) > 0) {
    }
  }
  if (programRunning) door.EndProgram();
  ::close(client);
  door.PollKeys();
  door.FlushOutput();
  platform::ResetConsole();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t piece = 1 + (data[0] >> 2) * 97;
  if ((data[0] & 1) == 0) {
    FromADoor(bytes, piece);
  } else {
    ToTheDoor(bytes, piece, (data[0] & 2) != 0);
  }
  return 0;
}
