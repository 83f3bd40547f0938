// A text as the BBS stores it: a length byte and at most Capacity bytes of code page 437.
// Every assignment or append cuts at the capacity, exactly as a fixed-size DOS string does.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolven::util {

template <std::size_t Capacity>
class PString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length-prefixed text holds 1 to 255 bytes");

 public:
  constexpr PString() = default;
  constexpr PString(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  constexpr PString(const char* s) : PString(std::string_view(s)) {}
  template <std::size_t Other>
  constexpr PString(const PString<Other>& other) : PString(other.view()) {}  // NOLINT

  static constexpr std::size_t capacity() { return Capacity; }
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  constexpr bool full() const { return length_ == Capacity; }

  constexpr const char* data() const { return chars_.data(); }
  constexpr char* data() { return chars_.data(); }
  constexpr std::string_view view() const {
    // Tells the optimiser what the length can be, so copies from a small text into a larger
    // one are not taken for reads past its end.
    if (length_ > Capacity) __builtin_unreachable();
    return {chars_.data(), length_};
  }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }

  constexpr char operator[](std::size_t i) const { return chars_[i]; }
  constexpr char& operator[](std::size_t i) { return chars_[i]; }
  // The byte at i as an unsigned code page 437 value.
  constexpr std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(chars_[i]); }
  constexpr char front() const { return chars_[0]; }
  constexpr char back() const { return chars_[length_ - 1]; }

  constexpr void clear() { length_ = 0; }
  constexpr void assign(std::string_view s) {
    length_ = static_cast<std::uint8_t>(std::min(s.size(), Capacity));
    std::copy_n(s.data(), length_, chars_.begin());
  }
  constexpr PString& append(std::string_view s) {
    const std::size_t n = std::min(s.size(), Capacity - length_);
    std::copy_n(s.data(), n, chars_.begin() + length_);
    length_ = static_cast<std::uint8_t>(length_ + n);
    return *this;
  }
  constexpr PString& operator+=(std::string_view s) { return append(s); }
  constexpr PString& operator+=(char c) {
    push_back(c);
    return *this;
  }
  constexpr void push_back(char c) {
    if (length_ < Capacity) chars_[length_++] = c;
  }
  constexpr void pop_back() {
    if (length_ > 0) --length_;
  }
  // Cuts to n bytes, or fills with `fill` up to n (never beyond the capacity).
  constexpr void resize(std::size_t n, char fill = ' ') {
    n = std::min(n, Capacity);
    for (std::size_t i = length_; i < n; ++i) chars_[i] = fill;
    length_ = static_cast<std::uint8_t>(n);
  }
  constexpr void erase(std::size_t pos, std::size_t count = std::string_view::npos) {
    if (pos >= length_) return;
    count = std::min(count, length_ - pos);
    std::copy(chars_.begin() + pos + count, chars_.begin() + length_, chars_.begin() + pos);
    length_ = static_cast<std::uint8_t>(length_ - count);
  }
  // Inserts s before pos; what would pass the capacity is cut from the end.
  constexpr void insert(std::size_t pos, std::string_view s) {
    pos = std::min<std::size_t>(pos, length_);
    PString result(view().substr(0, pos));
    result.append(s);
    result.append(view().substr(pos));
    *this = result;
  }
  constexpr std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
  constexpr std::size_t find(std::string_view s, std::size_t from = 0) const { return view().find(s, from); }
  constexpr std::string_view substr(std::size_t pos, std::size_t n = std::string_view::npos) const {
    return view().substr(std::min<std::size_t>(pos, length_), n);
  }

  friend constexpr bool operator==(const PString& a, const PString& b) { return a.view() == b.view(); }
  friend constexpr bool operator==(const PString& a, std::string_view b) { return a.view() == b; }
  friend constexpr bool operator==(const PString& a, const char* b) { return a.view() == std::string_view(b); }
  friend constexpr auto operator<=>(const PString& a, const PString& b) { return a.view() <=> b.view(); }

 private:
  std::uint8_t length_ = 0;
  std::array<char, Capacity> chars_{};
};

// The general text of the system: at most 255 characters.
using Text = PString<255>;

// Joins texts into one, cut at 255 characters.
template <typename... Parts>
constexpr Text Concat(const Parts&... parts) {
  Text result;
  (result.append(std::string_view(parts)), ...);
  return result;
}

// The byte value of a character, for comparisons with code page 437 codes.
constexpr std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }
constexpr char Char(std::uint8_t b) { return static_cast<char>(b); }

}  // namespace tolven::util
