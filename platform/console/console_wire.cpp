/*
 * Turns console messages into bytes and back. The Encode functions build a payload alone, and
 * Append puts the type and length in front of it. On the receiving side, bytes wait in the
 * Reader's buffer until Next finds a whole message, whose payload is what a Decode function takes.
 * The decoders return nothing for a payload of the wrong size or field count.
 */
#include "platform/console/console_wire.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "util/whole_number.h"

namespace tolven::platform::wire {
namespace {

void AppendU16(std::string& out, std::size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

// The caller makes sure that at + 1 is inside `bytes`. The casts keep a byte of 80h or more from
// being sign-extended: E8h 03h gives 1000.
std::size_t U16At(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) |
         (static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8);
}

bool IsKnown(char type) {
  static constexpr std::string_view kTypes = "ISBPOQENAKTWC";
  return kTypes.find(type) != std::string_view::npos;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const std::optional<Number> number = util::WholeNumber<Number>(text);
  if (number) value = *number;
  return number.has_value();
}

// Tabs and line ends would split a field: shown as blanks.
std::string Field(std::string_view text) {
  std::string field(text);
  for (char& ch : field) {
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  }
  return field;
}

}  // namespace

void Append(std::string& out, Type type, std::string_view payload) {
  // The body runs before the test, so an empty payload still sends its three header bytes. 70000
  // bytes go out as 65535 and 4465, both under the same type.
  do {
    const std::string_view part = payload.substr(0, kMaxPayload);
    out += static_cast<char>(type);
    AppendU16(out, part.size());
    out.append(part);
    payload.remove_prefix(part.size());
  } while (!payload.empty());
}

std::optional<Message> Reader::Next() {
  for (;;) {
    const std::string_view waiting = std::string_view(buffer_).substr(start_);
    // The header's size is tested first, because U16At reads bytes 1 and 2.
    const bool whole = waiting.size() >= kHeaderBytes && waiting.size() >= kHeaderBytes + U16At(waiting, 1);
    if (!whole) {
      // Handed-out messages are erased here in one go, not one by one, and the partial message
      // moves to the front.
      buffer_.erase(0, start_);
      start_ = 0;
      return std::nullopt;
    }
    const std::size_t length = U16At(waiting, 1);
    // The payload is copied, since the buffer may be cleared just below.
    Message message{static_cast<Type>(waiting[0]), std::string(waiting.substr(kHeaderBytes, length))};
    start_ += kHeaderBytes + length;
    if (start_ == buffer_.size()) {
      buffer_.clear();
      start_ = 0;
    }
    // A type this side does not know is passed over, so either side may learn new ones.
    if (IsKnown(static_cast<char>(message.type))) return message;
  }
}

std::string EncodeInfo(const DoorInfo& info) {
  return std::to_string(info.node) + '\t' + Field(info.caller) + '\t' + Field(info.activity) + '\t' +
         std::to_string(info.minutesLeft) + '\t' + std::to_string(static_cast<long long>(info.since));
}

std::optional<DoorInfo> DecodeInfo(std::string_view payload) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t tab = payload.find('\t', start);
    fields.push_back(payload.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // Field leaves no tab inside a text, so an encoded info has exactly four tabs; empty texts still
  // count as fields.
  if (fields.size() != 5) return std::nullopt;
  DoorInfo info;
  long long since = 0;
  if (!ParseNumber(fields[0], info.node) || !ParseNumber(fields[3], info.minutesLeft) ||
      !ParseNumber(fields[4], since)) {
    return std::nullopt;
  }
  info.caller = fields[1];
  info.activity = fields[2];
  info.since = static_cast<std::time_t>(since);
  return info;
}

std::string EncodeScreen(const Cells& cells, int cursorColumn, int cursorRow) {
  std::string payload;
  payload.reserve(cells.size() * 2 + 2);
  for (const Cell& cell : cells) {
    payload += static_cast<char>(cell.ch);
    payload += static_cast<char>(cell.attr);
  }
  payload += static_cast<char>(cursorColumn);
  payload += static_cast<char>(cursorRow);
  return payload;
}

std::optional<ScreenPicture> DecodeScreen(std::string_view payload) {
  ScreenPicture picture;
  // Two bytes for each of 2000 cells and two for the cursor: 4002 exactly.
  if (payload.size() != picture.cells.size() * 2 + 2) return std::nullopt;
  for (std::size_t i = 0; i < picture.cells.size(); ++i) {
    picture.cells[i] = Cell{static_cast<std::uint8_t>(payload[2 * i]), static_cast<std::uint8_t>(payload[2 * i + 1])};
  }
  // Read as unsigned before clamping, so 200 becomes column 80, not 1.
  picture.cursorColumn =
      std::clamp(static_cast<int>(static_cast<std::uint8_t>(payload[payload.size() - 2])), 1, kScreenColumns);
  picture.cursorRow = std::clamp(static_cast<int>(static_cast<std::uint8_t>(payload.back())), 1, kScreenRows);
  return picture;
}

std::string EncodeWindowSize(int rows, int columns) {
  std::string payload;
  // Only the low 16 bits travel: 65536 would arrive as 0, which DecodeWindowSize refuses.
  AppendU16(payload, static_cast<std::size_t>(rows));
  AppendU16(payload, static_cast<std::size_t>(columns));
  return payload;
}

std::optional<std::pair<int, int>> DecodeWindowSize(std::string_view payload) {
  if (payload.size() != 4) return std::nullopt;
  const int rows = static_cast<int>(U16At(payload, 0));
  const int columns = static_cast<int>(U16At(payload, 2));
  if (rows == 0 || columns == 0) return std::nullopt;
  return std::pair{rows, columns};
}

}  // namespace tolven::platform::wire
