// What a door and `tolven-console` say to each other on the console socket. Every message is
// one byte of type, a 16-bit little-endian payload length and the payload:
//
//   door -> console                            console -> door
//   'I' info: node, caller, activity, minutes  'A' attach: send me the screen from now on
//       left, start time (tab-separated)       'K' keys in PC form (0 and a scan code for
//   'S' screen: 80 x 25 (character, attribute)     an extended key)
//       pairs, then cursor column and row      'T' bytes typed into a running program
//   'B' bell                                   'W' window size: rows, columns (16 bits each)
//   'P' a program starts on the console's terminal
//   'O' the program's output bytes
//   'Q' the program has ended, the screen is back
//   'E' the door has ended
//   'N' refused, with the reason as text          'C' chat: the sysop chats with the caller
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"

namespace tolven::platform::wire {

enum class Type : char {
  Info = 'I',
  Screen = 'S',
  Bell = 'B',
  ProgramStart = 'P',
  ProgramOutput = 'O',
  ProgramEnd = 'Q',
  DoorEnded = 'E',
  Refused = 'N',
  Attach = 'A',
  Keys = 'K',
  Typed = 'T',
  WindowSize = 'W',
  Chat = 'C',
};

inline constexpr std::size_t kHeaderBytes = 3;
inline constexpr std::size_t kMaxPayload = 0xFFFF;

struct Message {
  Type type{};
  std::string payload;
};

// Appends one message; a payload longer than kMaxPayload goes out as several messages.
void Append(std::string& out, Type type, std::string_view payload = {});

// Collects bytes as they arrive and hands out whole messages. What it has handed out is
// dropped once only part of a message is left, so a reader fed a read at a time after its
// messages are taken holds at most one message and one read.
class Reader {
 public:
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  std::optional<Message> Next();
  std::size_t Held() const { return buffer_.size(); }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
};

struct DoorInfo {
  int node = 0;
  std::string caller;
  std::string activity;
  int minutesLeft = 0;
  std::time_t since = 0;
};
std::string EncodeInfo(const DoorInfo& info);
std::optional<DoorInfo> DecodeInfo(std::string_view payload);

using Cells = std::array<Cell, kScreenColumns * kScreenRows>;
struct ScreenPicture {
  Cells cells{};
  int cursorColumn = 1, cursorRow = 1;
};
std::string EncodeScreen(const Cells& cells, int cursorColumn, int cursorRow);
std::optional<ScreenPicture> DecodeScreen(std::string_view payload);

std::string EncodeWindowSize(int rows, int columns);
std::optional<std::pair<int, int>> DecodeWindowSize(std::string_view payload);

}  // namespace tolven::platform::wire
