// Little-endian codec for the fixed-size BBS records.
//
// A record is its raw bytes; fields are descriptors (offset, and capacity for texts) kept in
// one table per record next to their names, for example
//
//   struct CallRecord : util::Record<118> {
//     static constexpr util::U8Field line{0};
//     static constexpr util::TextField callerName{1, 35};
//     ...
//   };
//   record.get(CallRecord::callerName); record.set(CallRecord::speed, 2400);
//
// Bytes that no descriptor names are never touched, so reserved ranges travel unchanged.
// A text field is a length byte followed by `capacity` bytes; a stored length beyond the
// capacity is read as the capacity, and writing leaves the bytes after the text as they were.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "util/pstring.h"

namespace tolven::util {

struct U8Field {
  std::uint16_t at;
};
struct BoolField {
  std::uint16_t at;
};  // a byte, non-zero is true
struct U16Field {
  std::uint16_t at;
};
struct S16Field {
  std::uint16_t at;
};
struct S32Field {
  std::uint16_t at;
};
struct TextField {
  std::uint16_t at;
  std::uint8_t capacity;
};
struct Reserved {
  std::uint16_t at;
  std::uint16_t size;
};  // carried through, never interpreted

constexpr std::size_t EndOf(U8Field f) { return f.at + 1u; }
constexpr std::size_t EndOf(BoolField f) { return f.at + 1u; }
constexpr std::size_t EndOf(U16Field f) { return f.at + 2u; }
constexpr std::size_t EndOf(S16Field f) { return f.at + 2u; }
constexpr std::size_t EndOf(S32Field f) { return f.at + 4u; }
constexpr std::size_t EndOf(TextField f) { return f.at + 1u + f.capacity; }
constexpr std::size_t EndOf(Reserved f) { return std::size_t{f.at} + f.size; }

// Field access over bytes owned elsewhere (a record, or a record nested in another).
class FieldView {
 public:
  constexpr explicit FieldView(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t get(U8Field f) const { return bytes_[f.at]; }
  bool get(BoolField f) const { return bytes_[f.at] != 0; }
  std::uint16_t get(U16Field f) const { return static_cast<std::uint16_t>(bytes_[f.at] | (bytes_[f.at + 1] << 8)); }
  std::int16_t get(S16Field f) const { return static_cast<std::int16_t>(get(U16Field{f.at})); }
  std::int32_t get(S32Field f) const {
    const std::uint32_t v = std::uint32_t{bytes_[f.at]} | (std::uint32_t{bytes_[f.at + 1]} << 8) |
                            (std::uint32_t{bytes_[f.at + 2]} << 16) | (std::uint32_t{bytes_[f.at + 3]} << 24);
    return static_cast<std::int32_t>(v);
  }
  Text get(TextField f) const {
    const std::size_t n = bytes_[f.at] < f.capacity ? bytes_[f.at] : f.capacity;
    return Text(std::string_view(reinterpret_cast<const char*>(&bytes_[f.at + 1]), n));
  }
  std::span<const std::uint8_t> get(Reserved f) const { return bytes_.subspan(f.at, f.size); }

  void set(U8Field f, std::uint8_t v) { bytes_[f.at] = v; }
  void set(BoolField f, bool v) { bytes_[f.at] = v ? 1 : 0; }
  void set(U16Field f, std::uint16_t v) {
    bytes_[f.at] = static_cast<std::uint8_t>(v);
    bytes_[f.at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  void set(S16Field f, std::int16_t v) { set(U16Field{f.at}, static_cast<std::uint16_t>(v)); }
  void set(S32Field f, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (std::size_t i = 0; i < 4; ++i) bytes_[f.at + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void set(TextField f, std::string_view v) {
    const std::size_t n = v.size() < f.capacity ? v.size() : f.capacity;
    bytes_[f.at] = static_cast<std::uint8_t>(n);
    std::memcpy(&bytes_[f.at + 1], v.data(), n);
  }

  std::span<std::uint8_t> bytes() const { return bytes_; }

 private:
  std::span<std::uint8_t> bytes_;
};

template <std::size_t Size>
struct Record {
  static constexpr std::size_t kSize = Size;
  std::array<std::uint8_t, Size> bytes{};

  template <typename Field>
  auto get(Field f) const {
    return FieldView(std::span<std::uint8_t>(const_cast<std::uint8_t*>(bytes.data()), Size)).get(f);
  }
  // One overload a field type, so that a value converts where it is given.
  void set(U8Field f, std::uint8_t v) { View().set(f, v); }
  void set(BoolField f, bool v) { View().set(f, v); }
  void set(U16Field f, std::uint16_t v) { View().set(f, v); }
  void set(S16Field f, std::int16_t v) { View().set(f, v); }
  void set(S32Field f, std::int32_t v) { View().set(f, v); }
  void set(TextField f, std::string_view v) { View().set(f, v); }
  void clear() { bytes.fill(0); }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  friend bool operator==(const Record&, const Record&) = default;

 private:
  FieldView View() { return FieldView(std::span<std::uint8_t>(bytes.data(), Size)); }
};

// A record of type Inner stored at a fixed offset inside another record.
template <typename Inner>
struct NestedField {
  std::uint16_t at;
};

}  // namespace tolven::util
