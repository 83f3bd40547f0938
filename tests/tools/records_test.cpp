// The BBS record tables against the file layouts: sizes, where fields land, texts cut at their
// capacity, and bytes nobody names travelling through unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/records.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_records.h"
#include "runtime/state/exit_info.h"
#include "tests/support/bbs_fixture.h"

namespace tolven {
namespace {

using door::CallRecord;
using state::BbsConfig;
using state::ExitInfo;
using state::UserRecord;

// Gives neighbouring bytes different values, so that a stray write shows. The step is odd, so the
// values run through all 256 before they repeat: byte 0 is 3, byte 36 is 255 and byte 37 wraps
// round to 6.
template <typename RecordType>
RecordType Patterned() {
  RecordType r;
  for (std::size_t i = 0; i < RecordType::kSize; ++i) r.bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return r;
}

// The offsets at which a and b differ.
template <typename RecordType>
std::vector<std::size_t> Differences(const RecordType& a, const RecordType& b) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < RecordType::kSize; ++i)
    if (a.bytes[i] != b.bytes[i]) at.push_back(i);
  return at;
}

TEST(Records, SizesAreThoseOfTheFiles) {
  EXPECT_EQ(ExitInfo::kSize, 2363u);
  EXPECT_EQ(UserRecord::kSize, 1016u);
  EXPECT_EQ(BbsConfig::kSize, 6331u);
  EXPECT_EQ(state::ModemConfig::kSize, 1159u);
  EXPECT_EQ(state::LimitsEntry::kSize, 80u);
  EXPECT_EQ(state::LanguageEntry::kSize, 466u);
  EXPECT_EQ(state::UserOnRecord::kSize, 214u);
  EXPECT_EQ(state::GroupRecord::kSize, 153u);
  EXPECT_EQ(CallRecord::kSize, 118u);
  EXPECT_EQ(door::CallerEntry::kSize, 76u);
  // Equal sizes mean that the struct has no padding and no other members, so records lie back to
  // back in memory as they do in a file.
  EXPECT_EQ(sizeof(ExitInfo), ExitInfo::kSize);
}

// The user record lies inside the drop file's record, so a field's place there is the start of the
// embedded record plus the field's own offset.
TEST(Records, UserFieldsInsideTheDropFileLandAtTheirDropFileOffsets) {
  struct Case {
    util::U8Field field;
    std::size_t dropFileOffset;
  };
  // Byte fields written through User() and found at the drop file's own offsets.
  const Case bytes[] = {{UserRecord::attribute1, 675}, {UserRecord::attribute2, 676}, {UserRecord::flagsA, 677},
                        {UserRecord::flagsD, 680},     {UserRecord::language, 1156},  {UserRecord::dateFormat, 1157},
                        {UserRecord::protocol, 1198},  {UserRecord::sex, 1202}};
  for (const Case& c : bytes) {
    ExitInfo e;
    e.User().set(c.field, 0xA5);
    // Comparing whole records proves that the write reached this byte and no other.
    EXPECT_EQ(Differences(e, ExitInfo{}), std::vector<std::size_t>{c.dropFileOffset}) << c.field.at;
  }

  ExitInfo e;
  util::FieldView user = e.User();
  user.set(UserRecord::name, "Ann");
  user.set(UserRecord::handle, "A");
  user.set(UserRecord::security, std::uint16_t{0x1234});
  user.set(UserRecord::minutesToday, std::int16_t{-2});
  user.set(UserRecord::msgGroup, std::uint16_t{0xBEEF});
  user.set(UserRecord::firstDate, "12-25-95");
  // A text is a length byte followed by its characters, so "Ann" puts 3 at 241 and 'A' at 242. The
  // date's length 8 is at 1128, which puts its last character, '5', at 1136.
  EXPECT_EQ(e.bytes[241], 3);
  EXPECT_EQ(e.bytes[242], 'A');
  EXPECT_EQ(e.bytes[507], 1);
  EXPECT_EQ(e.bytes[508], 'A');
  // Numbers are stored low byte first: 0x1234 gives 0x34, then 0x12, and -2 is 0xFFFE, so 0xFE
  // comes first.
  EXPECT_EQ(e.bytes[691], 0x34);
  EXPECT_EQ(e.bytes[692], 0x12);
  EXPECT_EQ(e.bytes[721], 0xFE);
  EXPECT_EQ(e.bytes[722], 0xFF);
  EXPECT_EQ(e.bytes[1207], 0xEF);
  EXPECT_EQ(e.bytes[1208], 0xBE);
  EXPECT_EQ(e.bytes[1128], 8);
  EXPECT_EQ(e.bytes[1136], '5');
  // The sign must survive the way back; read as unsigned, the same bytes would give 65534.
  EXPECT_EQ(user.get(UserRecord::minutesToday), -2);
}

TEST(Records, TablesOfRepeatedFields) {
  // Checking the first and the seventh entry fixes the base and the step: 595 + 6 * 6 = 631. The
  // seventh start runs up to 636, right before the first end at 637.
  EXPECT_EQ(state::PageStart(0).at, 595);
  EXPECT_EQ(state::PageStart(6).at, 631);
  EXPECT_EQ(state::PageEnd(0).at, 637);
  EXPECT_EQ(state::PageEnd(6).at, 673);
  // Function keys count from 1, unlike the pages and user flags, which count from 0. Ten keys of
  // 61 bytes fill 1552 up to 2162, where EndOf points.
  EXPECT_EQ(state::FunctionKey(1).at, 1552);
  EXPECT_EQ(state::FunctionKey(10).at, 1552 + 61 * 9);
  EXPECT_EQ(util::EndOf(state::FunctionKey(10)), 1552u + 610u);
  EXPECT_EQ(state::UserFlags(0).at, UserRecord::flagsA.at);
  EXPECT_EQ(state::UserFlags(3).at, UserRecord::flagsD.at);

  struct Case {
    std::uint16_t baud, offset;
  };
  // Each slot is 2 bytes wide. 0 has the last one, at 26, and 110, a speed without a slot of its
  // own, shares the one of 28800.
  const Case limits[] = {{0, 26},     {300, 4},    {1200, 6},   {2400, 8},   {4800, 10},  {7200, 12}, {9600, 14},
                         {12000, 16}, {14400, 18}, {16800, 20}, {19200, 22}, {28800, 24}, {110, 24}};
  for (const Case& c : limits) EXPECT_EQ(state::DownloadLimitFor(c.baud).at, c.offset) << c.baud;
}

TEST(Records, TextsAreCutAtTheirCapacityAndLeaveTheirNeighboursAlone) {
  CallRecord r = Patterned<CallRecord>();
  const CallRecord before = r;
  // Five of the 40 characters are cut, and the length byte must say 35, not 40, or a reader would
  // run into the next field.
  r.set(CallRecord::callerName, std::string(40, 'N'));
  EXPECT_EQ(r.get(CallRecord::callerName), std::string(35, 'N'));
  EXPECT_EQ(r.bytes[1], 35);
  // The length byte and the 35 characters change; altName right after it does not.
  for (std::size_t at : Differences(r, before)) EXPECT_LE(at, 36u);
  EXPECT_EQ(r.get(CallRecord::altName), before.get(CallRecord::altName));

  // A shorter text leaves the bytes after it in the field as they were.
  r.set(CallRecord::callerName, "Al");
  EXPECT_EQ(r.get(CallRecord::callerName), "Al");
  // "Al" takes bytes 1 to 3, the length included, so byte 4 is the first one left over from the
  // longer text.
  EXPECT_EQ(r.bytes[4], 'N');
}

TEST(Records, AStoredLengthBeyondTheCapacityReadsAsTheCapacity) {
  CallRecord r = Patterned<CallRecord>();
  // A length byte read from a file can hold any value. The read is held to the field's 5
  // characters, or it would take in the bytes of the fields behind it.
  r.bytes[CallRecord::logOn.at] = 200;
  EXPECT_EQ(r.get(CallRecord::logOn).size(), 5u);
  EXPECT_EQ(r.get(CallRecord::logOn).view(),
            std::string_view(reinterpret_cast<const char*>(&r.bytes[CallRecord::logOn.at + 1]), 5));

  ExitInfo e = Patterned<ExitInfo>();
  // The same limit must hold through User(), where the length byte lies at the sum of both
  // offsets.
  e.bytes[ExitInfo::user.at + UserRecord::name.at] = 255;
  EXPECT_EQ(e.User().get(UserRecord::name).size(), 35u);
}

TEST(Records, ChangingFieldsKeepsEveryOtherByteThroughAFile) {
  test_support::BbsFixture bbs;
  // The pattern fills the bytes that no field names as well, so a loss on the way through the file
  // becomes visible.
  ExitInfo e = Patterned<ExitInfo>();
  const ExitInfo original = e;
  e.set(ExitInfo::timeLeft, std::uint16_t{42});
  e.set(ExitInfo::writtenAt, "10:15");
  e.User().set(UserRecord::minutesToday, std::int16_t{5});
  bbs.WriteRecords("EXITINFO.BBS", std::vector{e});

  const std::vector<ExitInfo> read = bbs.ReadRecords<ExitInfo>("EXITINFO.BBS");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0], e);
  // timeLeft takes 1293 and 1294, writtenAt its length byte and five characters from 1307 to 1312,
  // and minutesToday 721 and 722. The list is an upper bound: a new byte that equals the old one
  // would not count as a difference.
  const std::vector<std::size_t> expected = {1293, 1294, 1307, 1308, 1309, 1310, 1311, 1312, 721, 722};
  for (std::size_t at : Differences(read[0], original))
    EXPECT_NE(std::find(expected.begin(), expected.end(), at), expected.end()) << "byte " << at << " changed";
  EXPECT_EQ(read[0].get(ExitInfo::timeLeft), 42);
  EXPECT_EQ(read[0].User().get(UserRecord::minutesToday), 5);
}

TEST(Records, SignedAndUnsignedNumbersAreLittleEndian) {
  CallRecord r;
  r.set(CallRecord::speed, std::uint16_t{28800});
  r.set(CallRecord::callCount, std::int32_t{-1});
  // 28800 is 0x7080, so 0x80 comes first. The four bytes of -1 are all 0xFF; the first and the
  // last are checked.
  EXPECT_EQ(r.bytes[99], 0x80);
  EXPECT_EQ(r.bytes[100], 0x70);
  EXPECT_EQ(r.bytes[101], 0xFF);
  EXPECT_EQ(r.bytes[104], 0xFF);
  EXPECT_EQ(r.get(CallRecord::speed), 28800);
  EXPECT_EQ(r.get(CallRecord::callCount), -1);

  door::CallerEntry entry;
  entry.set(door::CallerEntry::security, std::int32_t{0x01020304});
  // The lowest byte of 0x01020304 comes first, at 72, and the highest last, at 75.
  EXPECT_EQ(entry.bytes[72], 4);
  EXPECT_EQ(entry.bytes[75], 1);
}

}  // namespace
}  // namespace tolven
