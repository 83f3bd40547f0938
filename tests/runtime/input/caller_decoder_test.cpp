/*
 * Drives CallerDecoder by hand, with Feed for a received byte and NoByte for a look that found
 * none. A result carries keys only once it is complete, and patience() tells the reader how to
 * wait in between.
 */
#include "runtime/input/caller_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tolven::input {
namespace {

// Feeds all bytes; the keys of every completed key in order.
std::string Decode(std::string_view bytes) {
  // One decoder takes the whole input, since a sequence such as ESC [ A builds up over several
  // calls. An unfinished sequence at the end adds nothing.
  CallerDecoder decoder;
  std::string keys;
  for (char ch : bytes) {
    const CallerDecoder::Result result = decoder.Feed(static_cast<std::uint8_t>(ch));
    if (result.complete) keys += result.keys.view();
  }
  return keys;
}

using namespace std::string_literals;

// PC extended keys are a zero byte and a scan code, so ESC [ A becomes 0, 0x48. Unknown sequences
// come out unchanged. Literals with zero bytes need the s suffix, or they would end at the first
// zero.
TEST(CallerDecoderTest, TurnsTheCallersBytesIntoPcKeys) {
  struct Case {
    std::string received, keys;
  };
  // clang-format off
  const Case cases[] = {
      {"a", "a"},
      {"\x01", "\0\x73"s},
      {"\x03", "\0\x51"s},
      {"\x06", "\0\x74"s},
      {"\x07", "\0\x53"s},
      {"\x12", "\0\x49"s},
      {"\x16", "\0\x52"s},
      {"\x7F", "\0\x53"s},
      {"\x1B[A", "\0\x48"s},
      {"\x1B[B", "\0\x50"s},
      {"\x1B[C", "\0\x4D"s},
      {"\x1B[D", "\0\x4B"s},
      {"\x1B[H", "\0\x47"s},
      {"\x1B[K", "\0\x4F"s},
      {"\x1B[Z", "\x1B[Z"},
      {"\x1Bx", "\x1Bx"},
      {"\0\x3B"s, "\0\x3B"s},
      {"\0\0"s, "\0\0"s},
      {"\x1B\x1B", "\x1B\x1B"},
      {"\x0D\x08\x1A", "\x0D\x08\x1A"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Decode(c.received), c.keys) << "received: " << c.received;
}

// Ten calls stay incomplete and the eleventh delivers the ESC, about 100 ms in all.
TEST(CallerDecoderTest, LoneEscEndsAfterTenWaitsOfTenMilliseconds) {
  CallerDecoder decoder;
  ASSERT_FALSE(decoder.Feed(0x1B).complete);
  EXPECT_EQ(decoder.patience().waitMs, 10);
  int waits = 0;
  CallerDecoder::Result result;
  while (!(result = decoder.NoByte()).complete) ++waits;
  EXPECT_EQ(waits, 10);
  EXPECT_EQ(result.keys, "\x1B");
  EXPECT_EQ(decoder.state(), CallerDecoder::State::Ground);
}

// Tests 1 to 254 stay incomplete; the 255th completes without a key.
TEST(CallerDecoderTest, LoneZeroIsDroppedAfter255EmptyTests) {
  CallerDecoder decoder;
  ASSERT_FALSE(decoder.Feed(0).complete);
  EXPECT_EQ(decoder.patience().waitMs, 0);
  for (int test = 1; test < 255; ++test) ASSERT_FALSE(decoder.NoByte().complete) << test;
  const CallerDecoder::Result result = decoder.NoByte();
  EXPECT_TRUE(result.complete);
  EXPECT_TRUE(result.keys.empty());
}

// 5000 empty tests lie far beyond both limits above.
TEST(CallerDecoderTest, ThirdByteAfterEscBracketIsAwaitedWithoutLimitRunningTheWatch) {
  CallerDecoder decoder;
  decoder.Feed(0x1B);
  decoder.Feed('[');
  EXPECT_TRUE(decoder.patience().runWatch);
  for (int test = 0; test < 5000; ++test) ASSERT_FALSE(decoder.NoByte().complete);
  EXPECT_EQ(decoder.Feed('A').keys, std::string("\0\x48", 2));
}

}  // namespace
}  // namespace tolven::input
