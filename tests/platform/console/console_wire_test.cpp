// The console socket's messages: framing as bytes arrive in any pieces, and the payloads of
// the door's information and of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/console_wire.h"

namespace tolven::platform::wire {
namespace {

std::vector<Message> ReadAll(Reader& reader) {
  std::vector<Message> messages;
  while (auto message = reader.Next()) messages.push_back(*message);
  return messages;
}

TEST(ConsoleWire, MessagesSurviveAnySplitAndUnknownTypesArePassedOver) {
  std::string bytes;
  Append(bytes, Type::Keys, std::string("\0\x3B", 2));
  Append(bytes, static_cast<Type>('z'), "from a newer door");
  Append(bytes, Type::Bell);
  Append(bytes, Type::ProgramOutput, std::string(70000, 'x'));  // longer than one message holds
  Reader reader;
  std::vector<Message> got;
  for (char ch : bytes) {  // one byte at a time, the worst split there is
    reader.Feed(std::string_view(&ch, 1));
    for (Message& m : ReadAll(reader)) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].type, Type::Keys);
  EXPECT_EQ(got[0].payload, std::string("\0\x3B", 2));
  EXPECT_EQ(got[1].type, Type::Bell);
  EXPECT_EQ(got[1].payload, "");
  EXPECT_EQ(got[2].payload.size() + got[3].payload.size(), 70000u);
  EXPECT_EQ(got[2].payload.size(), kMaxPayload);
}

// Fed a read at a time with every read ending inside a message, and its messages taken after
// each, the reader never holds more than one message and one read.
TEST(ConsoleWire, AReaderHoldsAtMostOneMessageAndOneRead) {
  std::string stream;
  for (int i = 0; i < 200; ++i) Append(stream, i % 2 ? Type::Keys : Type::Typed, std::string(kMaxPayload, 'k'));
  constexpr std::size_t kRead = 4096 + 7;
  Reader reader;
  std::size_t messages = 0, most = 0;
  for (std::size_t at = 0; at < stream.size(); at += kRead) {
    reader.Feed(std::string_view(stream).substr(at, kRead));
    while (reader.Next()) ++messages;
    most = std::max(most, reader.Held());
  }
  EXPECT_EQ(messages, 200u);
  EXPECT_LE(most, kHeaderBytes + kMaxPayload + kRead);
  EXPECT_EQ(reader.Held(), 0u);
}

TEST(ConsoleWire, DoorInfoKeepsItsFieldsApartAndRejectsDamage) {
  const DoorInfo sent{
      .node = 12, .caller = "Ann\tLee", .activity = "Reading\nmail", .minutesLeft = -3, .since = 1798761600};
  const auto got = DecodeInfo(EncodeInfo(sent));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->node, 12);
  EXPECT_EQ(got->caller, "Ann Lee");
  EXPECT_EQ(got->activity, "Reading mail");
  EXPECT_EQ(got->minutesLeft, -3);
  EXPECT_EQ(got->since, sent.since);
  for (const char* damaged : {"", "1\tAnn\tx\t5", "x\tAnn\tx\t5\t0", "1\tAnn\tx\t5\t0\textra"}) {
    EXPECT_FALSE(DecodeInfo(damaged)) << damaged;
  }
}

TEST(ConsoleWire, ScreenCarriesEveryCellAndTheCursor) {
  Cells cells{};
  cells[0] = {0xC9, 0x1F};
  cells.back() = {0x00, 0x8E};
  const auto got = DecodeScreen(EncodeScreen(cells, 80, 25));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->cells, cells);
  EXPECT_EQ(got->cursorColumn, 80);
  EXPECT_EQ(got->cursorRow, 25);
  EXPECT_FALSE(DecodeScreen(std::string(100, ' ')));
  EXPECT_FALSE(DecodeWindowSize(EncodeWindowSize(0, 80)));
  EXPECT_EQ(DecodeWindowSize(EncodeWindowSize(50, 132)), (std::pair{50, 132}));
}

}  // namespace
}  // namespace tolven::platform::wire
