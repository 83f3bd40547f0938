// Every field of every record, against the byte layouts of the BBS's files written down here
// once more, by hand: a field is written through its descriptor into a record of zeros, and
// exactly the bytes at the layout's offset must hold the value, little-endian (a text: its
// length byte, then its characters). The readers and writers of the door, the sample board and
// the test fixtures all use the same descriptors, so only this table sees a descriptor that
// moved. The records whose layout names every byte are also checked to be covered whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "door/records.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_records.h"
#include "runtime/state/exit_info.h"
#include "runtime/state/user_record.h"

namespace tolven {
namespace {

using state::ExitInfo;
using state::UserRecord;

// A field as the layout gives it: offset and size in bytes; `write` sets it through its
// descriptor and gives the bytes the layout then holds there.
struct LayoutRow {
  std::string name;
  std::size_t at, size;
  // Empty for a reserved range, so it has to be tested before it is called.
  std::function<std::string(util::FieldView)> write;
};

// The values are ints because a braced constant such as 0xA5 would not be accepted for a signed
// char. A string serves as the byte buffer and may hold zeros.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The overload for the descriptor's type fixes the size of the row. A field whose type changed to
// another width therefore no longer meets its neighbour in the coverage test, even when its offset
// is right. The test value is not zero, as a write that went elsewhere would otherwise look
// correct among the zeros.
LayoutRow Row(std::string name, util::U8Field f, std::size_t at) {
  return {std::move(name), at, 1, [f](util::FieldView v) {
            v.set(f, std::uint8_t{0xA5});
            return Bytes({0xA5});
          }};
}
// True is stored as exactly 1, not just as some value other than zero.
LayoutRow Row(std::string name, util::BoolField f, std::size_t at) {
  return {std::move(name), at, 1, [f](util::FieldView v) {
            v.set(f, true);
            return Bytes({1});
          }};
}
// The two bytes differ, so a value stored high byte first is noticed: 0xB1A2 must give A2, then
// B1.
LayoutRow Row(std::string name, util::U16Field f, std::size_t at) {
  return {std::move(name), at, 2, [f](util::FieldView v) {
            v.set(f, std::uint16_t{0xB1A2});
            return Bytes({0xA2, 0xB1});
          }};
}
// A negative value shows that the sign survives: -2 is 0xFFFE, stored as FE FF.
LayoutRow Row(std::string name, util::S16Field f, std::size_t at) {
  return {std::move(name), at, 2, [f](util::FieldView v) {
            v.set(f, std::int16_t{-2});
            return Bytes({0xFE, 0xFF});
          }};
}
// Minus 0x3C4D5E6F is 0xC3B2A191 in two's complement, so four different bytes follow from the
// lowest up: 91 A1 B2 C3.
LayoutRow Row(std::string name, util::S32Field f, std::size_t at) {
  return {std::move(name), at, 4, [f](util::FieldView v) {
            v.set(f, std::int32_t{-0x3C4D5E6F});
            return Bytes({0x91, 0xA1, 0xB2, 0xC3});
          }};
}
// A text of `capacity` characters: the length byte, then the characters, filling the field.
LayoutRow Row(std::string name, util::TextField f, std::size_t at, std::size_t capacity) {
  // The length byte makes the field one larger than its capacity: 35 characters take 36 bytes. The
  // text fills the field to its end, so a descriptor that cuts it shorter shows up in the length
  // byte as well as in the last characters.
  return {std::move(name), at, capacity + 1, [f, capacity](util::FieldView v) {
            const std::string text(capacity, 'x');
            v.set(f, std::string_view(text));
            return static_cast<char>(capacity) + text;
          }};
}
// A reserved range: never written, only counted for the coverage.
LayoutRow Reserved(std::size_t at, std::size_t size) { return {"reserved", at, size, {}}; }

struct RecordLayout {
  std::string name;
  // Taken from the record's own kSize, while the rows are written by hand; the coverage test
  // compares the two.
  std::size_t size;
  bool complete;  // the layout names every byte (fields and reserved ranges)
  std::vector<LayoutRow> rows;
};

// The user record's layout; `base` is 0 in USERS.BBS and 241 inside EXITINFO.BBS.
std::vector<LayoutRow> UserRows(std::size_t base) {
  using U = UserRecord;
  // Offsets below are those within the user record, so the same rows serve both files.
  const auto at = [base](std::size_t offset) { return base + offset; };
  // Each row begins where the one before ends: name is 0 to 35, location 36 to 61, then the
  // reserved range at 62. The last range, 968 + 48, makes a record of 1016 bytes.
  return {
      Row("name", U::name, at(0), 35),
      Row("location", U::location, at(36), 25),
      Reserved(at(62), 51),
      Row("address1", U::address1, at(113), 50),
      Row("address2", U::address2, at(164), 50),
      Row("address3", U::address3, at(215), 50),
      Row("handle", U::handle, at(266), 35),
      Row("comment", U::comment, at(302), 80),
      Reserved(at(383), 4),
      Row("dataPhone", U::dataPhone, at(387), 15),
      Row("voicePhone", U::voicePhone, at(403), 15),
      Row("lastTime", U::lastTime, at(419), 5),
      Row("lastDate", U::lastDate, at(425), 8),
      Row("attribute1", U::attribute1, at(434)),
      Row("attribute2", U::attribute2, at(435)),
      Row("flagsA", U::flagsA, at(436)),
      Row("flagsB", U::flagsB, at(437)),
      Row("flagsC", U::flagsC, at(438)),
      Row("flagsD", U::flagsD, at(439)),
      Row("credit", U::credit, at(440)),
      Reserved(at(444), 4),
      Row("msgsPosted", U::msgsPosted, at(448)),
      Row("security", U::security, at(450)),
      Row("lastRead", U::lastRead, at(452)),
      Row("calls", U::calls, at(456)),
      Row("uploads", U::uploads, at(460)),
      Row("downloads", U::downloads, at(464)),
      Row("uploadsKB", U::uploadsKB, at(468)),
      Row("downloadsKB", U::downloadsKB, at(472)),
      Reserved(at(476), 4),
      Row("minutesToday", U::minutesToday, at(480)),
      Row("screenLength", U::screenLength, at(482)),
      Reserved(at(484), 1),
      Row("group", U::group, at(485)),
      Reserved(at(487), 400),
      Row("firstDate", U::firstDate, at(887), 8),
      Row("birthDate", U::birthDate, at(896), 8),
      Row("subDate", U::subDate, at(905), 8),
      Reserved(at(914), 1),
      Row("language", U::language, at(915)),
      Row("dateFormat", U::dateFormat, at(916)),
      Row("forwardTo", U::forwardTo, at(917), 35),
      Row("msgArea", U::msgArea, at(953)),
      Row("fileArea", U::fileArea, at(955)),
      Row("protocol", U::protocol, at(957)),
      Row("fileGroup", U::fileGroup, at(958)),
      Reserved(at(960), 1),
      Row("sex", U::sex, at(961)),
      Reserved(at(962), 4),
      Row("msgGroup", U::msgGroup, at(966)),
      Reserved(at(968), 48),
  };
}

std::vector<RecordLayout> Layouts() {
  using E = ExitInfo;
  // The jump from 241 (42 + 199) to 1257 is the user record of 1016 bytes, whose rows are added
  // further down.
  std::vector<LayoutRow> exitInfo = {
      Row("baud", E::baud, 0),
      Row("totalCalls", E::totalCalls, 2),
      Row("lastCaller", E::lastCaller, 6, 35),
      Reserved(42, 199),
      Row("eventStatus", E::eventStatus, 1257),
      Row("eventTime", E::eventTime, 1258, 5),
      Row("eventErrorlevel", E::eventErrorlevel, 1264),
      Reserved(1265, 28),
      Row("timeLeft", E::timeLeft, 1293),
      Reserved(1295, 4),
      Row("userRecordNo", E::userRecordNo, 1299),
      Reserved(1301, 2),
      Row("pageCount", E::pageCount, 1303),
      Row("downloadLimit", E::downloadLimit, 1305),
      Row("writtenAt", E::writtenAt, 1307, 5),
      Reserved(1313, 4),
      Row("wantsChat", E::wantsChat, 1317),
      Reserved(1318, 653),
      Row("errorFreeConnect", E::errorFreeConnect, 1971),
      Row("sysopNext", E::sysopNext, 1972),
      Row("emsiCall", E::emsiCall, 1973),
      Reserved(1974, 123),
      Row("emsiRequests", E::emsiRequests, 2097, 40),
      Row("emsiSoftware", E::emsiSoftware, 2138, 40),
      Reserved(2179, 84),
      Row("statusPage", E::statusPage, 2263),
      Reserved(2264, 12),
      Row("ripMode", E::ripMode, 2276),
      Reserved(2277, 86),
  };
  // The vector is a temporary that lives until the loop ends, so its rows can be changed and moved
  // out.
  for (LayoutRow& row : UserRows(241)) {
    // The caller's user record, reached through ExitInfo::User().
    if (row.write) {
      // The old function is copied into the new one before the assignment; a reference to
      // row.write would make it call itself. The user descriptors count from the start of the user
      // record, so they get a view that begins there: name at 0 writes to byte 241 of the file.
      row.write = [write = row.write](util::FieldView v) {
        return write(util::FieldView(v.bytes().subspan(ExitInfo::user.at, UserRecord::kSize)));
      };
      row.name = "user." + row.name;
    }
    // Reserved rows are moved over as well, or the coverage test would find gaps inside the user
    // record.
    exitInfo.push_back(std::move(row));
  }

  using C = state::BbsConfig;
  // Only the listed fields are checked for this record; the bytes between them are not named, and
  // so it is marked as not complete.
  std::vector<LayoutRow> config = {
      Row("version", C::version, 0),
      Row("textPath", C::textPath, 812, 60),
      Row("msgBasePath", C::msgBasePath, 995, 60),
      Row("systemPath", C::systemPath, 1056, 60),
      Row("systemName", C::systemName, 1258, 30),
      Row("logFileName", C::logFileName, 1410, 60),
      Row("directWrite", C::directWrite, 1475),
      Row("snowCheck", C::snowCheck, 1476),
      Row("allowTextCommands", C::allowTextCommands, 1496),
      Row("statusFore", C::statusFore, 1524),
      Row("statusBack", C::statusBack, 1525),
      Row("windowFore", C::windowFore, 1528),
      Row("windowBack", C::windowBack, 1529),
      Row("multiLine", C::multiLine, 1538),
      Row("logStyle", C::logStyle, 1547),
      Row("shellHook", C::shellHook, 3026),
      // The layout gives no capacity for the semaphore path; the door reads 60 characters.
      Row("semaphorePath", C::semaphorePath, 3027, 60),
  };
  for (int day = 0; day < 7; ++day) {
    // Each time takes 6 bytes, 5 characters and their length. Seven starts from 595 end at 637,
    // which is just where the ends begin; the last end starts at 673.
    config.push_back(Row("pageStart day " + std::to_string(day), state::PageStart(day), 595 + 6 * day, 5));
    config.push_back(Row("pageEnd day " + std::to_string(day), state::PageEnd(day), 637 + 6 * day, 5));
  }
  for (int n = 1; n <= 10; ++n)
    config.push_back(Row("Alt-F" + std::to_string(n), state::FunctionKey(n), 1552 + 61 * (n - 1), 60));

  // The speeds below fill the bytes from 4 to 27, so that these rows together cover all 80 bytes.
  std::vector<LayoutRow> limits = {
      Row("limitLevel", state::LimitsEntry::limitLevel, 0),
      Row("dailyMinutes", state::LimitsEntry::dailyMinutes, 2),
      Reserved(28, 52),
  };
  // The descriptor is looked up by speed, and this table ties each lookup to its own two bytes.
  // The entries for 2 and 0 come after the fastest speed, so the offsets do not simply rise with
  // the number.
  const struct {
    std::uint16_t baud;
    std::size_t at;
  } speeds[] = {{300, 4},    {1200, 6},   {2400, 8},   {4800, 10},  {7200, 12}, {9600, 14},
                {12000, 16}, {14400, 18}, {16800, 20}, {19200, 22}, {2, 24},    {0, 26}};
  for (const auto& s : speeds)
    limits.push_back(Row("downloadKB at " + std::to_string(s.baud), state::DownloadLimitFor(s.baud), s.at));

  using L = state::LanguageEntry;
  using O = state::UserOnRecord;
  using R = door::CallRecord;
  using T = door::CallerEntry;
  // For a record marked true, every byte has to be in exactly one row. A new field in such a
  // record needs its row here, and a reserved range it was taken from must shrink with it.
  return {
      {"EXITINFO.BBS", ExitInfo::kSize, true, exitInfo},
      {"USERS.BBS", UserRecord::kSize, true, UserRows(0)},
      {"CONFIG.RA", C::kSize, false, config},
      {"MODEM.RA",
       state::ModemConfig::kSize,
       false,
       {Row("sendBreak", state::ModemConfig::sendBreak, 10),
        // No capacity in the layout either; the door reads 15 characters.
        Row("errorFreeSuffix", state::ModemConfig::errorFreeSuffix, 843, 15)}},
      {"LIMITS.RA", state::LimitsEntry::kSize, true, limits},
      {"LANGUAGE.RA",
       L::kSize,
       true,
       {Row("languageName", L::languageName, 0, 20), Reserved(21, 1), Row("ralFile", L::ralFile, 22, 60),
        Reserved(83, 61), Row("languageTextPath", L::languageTextPath, 144, 60), Reserved(205, 261)}},
      {"USERON.BBS",
       O::kSize,
       true,
       {Row("onName", O::onName, 0, 35), Row("onHandle", O::onHandle, 36, 35), Row("onLine", O::onLine, 72),
        Reserved(73, 2), Row("onCity", O::onCity, 75, 25), Row("onStatus", O::onStatus, 101), Reserved(102, 1),
        Row("onStatusText", O::onStatusText, 103, 10), Reserved(114, 100)}},
      {"FGROUPS.RA", state::GroupRecord::kSize, false, {Row("groupName", state::GroupRecord::groupName, 2, 35)}},
      {"LASTCALL.BBS",
       R::kSize,
       true,
       {Row("line", R::line, 0), Row("callerName", R::callerName, 1, 35), Row("altName", R::altName, 37, 35),
        Row("city", R::city, 73, 25), Row("speed", R::speed, 99), Row("callCount", R::callCount, 101),
        Row("logOn", R::logOn, 105, 5), Row("logOff", R::logOff, 111, 5), Row("attributes", R::attributes, 117)}},
      {"TOLVEN.DAT",
       T::kSize,
       true,
       {Row("name", T::name, 0, 35), Row("handle", T::handle, 36, 35), Row("security", T::security, 72)}},
  };
}

TEST(RecordLayouts, EveryFieldIsWhereTheFileLayoutPutsIt) {
  for (const RecordLayout& layout : Layouts()) {
    for (const LayoutRow& row : layout.rows) {
      // Reserved ranges have nothing to write; the two tests that follow look after them.
      if (!row.write) continue;
      SCOPED_TRACE(layout.name + " " + row.name);
      // This has to stop the test before the write, as a row that reaches past the record would
      // send the comparison beyond its bytes.
      ASSERT_LE(row.at + row.size, layout.size);
      // A new buffer of zeros for each field, so that a stray byte can come only from the field
      // being tested.
      std::vector<std::uint8_t> bytes(layout.size, 0);
      const std::string expected = row.write(util::FieldView(bytes));
      // The loop below reads `expected` at every offset inside the row, so the sizes must agree
      // before it starts.
      ASSERT_EQ(expected.size(), row.size);
      std::string difference;
      // Ends at the first wrong byte: a field moved by one would otherwise report nearly all its
      // bytes.
      for (std::size_t i = 0; i < layout.size && difference.empty(); ++i) {
        // Bytes outside the row are checked too and must still be zero. For the city in
        // LASTCALL.BBS, bytes 73 to 98 hold the length and 25 characters, and a change at 72 or 99
        // fails.
        const bool inside = i >= row.at && i < row.at + row.size;
        const std::uint8_t want = inside ? static_cast<std::uint8_t>(expected[i - row.at]) : 0;
        if (bytes[i] != want)
          difference =
              "byte " + std::to_string(i) + " is " + std::to_string(bytes[i]) + ", not " + std::to_string(want);
      }
      EXPECT_EQ(difference, "");
    }
  }
}

TEST(RecordLayouts, CompleteLayoutsCoverTheirRecordsWhole) {
  for (const RecordLayout& layout : Layouts()) {
    if (!layout.complete) continue;
    SCOPED_TRACE(layout.name);
    // Pointers are sorted in place of the rows, which leaves the layout untouched. They stay valid
    // because the list of layouts lives as long as the loop.
    std::vector<const LayoutRow*> rows;
    for (const LayoutRow& row : layout.rows) rows.push_back(&row);
    // Sorting is needed since a layout need not be in file order: the user rows of EXITINFO.BBS
    // are appended after the fields that follow them in the file.
    std::sort(rows.begin(), rows.end(), [](const LayoutRow* a, const LayoutRow* b) { return a->at < b->at; });
    std::size_t next = 0;
    for (const LayoutRow* row : rows) {
      // A row that starts after `next` leaves a gap, one that starts before it overlaps its
      // neighbour; either is reported under its name.
      EXPECT_EQ(row->at, next) << row->name;
      // Goes on from where this row really ends, even after a failure, so that one misplaced row
      // does not make all later ones fail.
      next = row->at + row->size;
    }
    // Catches missing bytes at the end, which no following row would reveal, and rows that run
    // past the record.
    EXPECT_EQ(next, layout.size);
  }
}

// The reserved ranges of the descriptors are the layout's: bytes no field names travel
// unchanged only if the descriptors leave them alone.
TEST(RecordLayouts, TheReservedRangesOfTheDescriptorsAreTheLayouts) {
  // The user offsets are counted within the user record, not within EXITINFO.BBS. Sizes are
  // checked next to offsets because a range that is too short would leave bytes that no descriptor
  // accounts for.
  const struct {
    const char* name;
    util::Reserved reserved;
    std::size_t at, size;
  } cases[] = {
      {"EXITINFO 42", ExitInfo::reserved42, 42, 199},
      {"EXITINFO 1265", ExitInfo::reserved1265, 1265, 28},
      {"EXITINFO 1295", ExitInfo::reserved1295, 1295, 4},
      {"EXITINFO 1301", ExitInfo::reserved1301, 1301, 2},
      {"EXITINFO 1313", ExitInfo::reserved1313, 1313, 4},
      {"EXITINFO 1318", ExitInfo::reserved1318, 1318, 653},
      {"EXITINFO 1974", ExitInfo::reserved1974, 1974, 123},
      {"EXITINFO 2179", ExitInfo::reserved2179, 2179, 84},
      {"EXITINFO 2264", ExitInfo::reserved2264, 2264, 12},
      {"EXITINFO 2277", ExitInfo::reserved2277, 2277, 86},
      {"user 62", UserRecord::reserved62, 62, 51},
      {"user 383", UserRecord::reserved383, 383, 4},
      {"user 444", UserRecord::reserved444, 444, 4},
      {"user 476", UserRecord::reserved476, 476, 4},
      {"user 484", UserRecord::reserved484, 484, 1},
      {"user 487", UserRecord::reserved487, 487, 400},
      {"user 914", UserRecord::reserved914, 914, 1},
      {"user 960", UserRecord::reserved960, 960, 1},
      {"user 962", UserRecord::reserved962, 962, 4},
      {"user 968", UserRecord::reserved968, 968, 48},
      {"LIMITS 28", state::LimitsEntry::reserved28, 28, 52},
      {"LANGUAGE 21", state::LanguageEntry::reserved21, 21, 1},
      {"LANGUAGE 83", state::LanguageEntry::reserved83, 83, 61},
      {"LANGUAGE 205", state::LanguageEntry::reserved205, 205, 261},
      {"USERON 73", state::UserOnRecord::reserved73, 73, 2},
      {"USERON 102", state::UserOnRecord::reserved102, 102, 1},
      {"USERON 114", state::UserOnRecord::reserved114, 114, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.reserved.at, c.at) << c.name;
    EXPECT_EQ(c.reserved.size, c.size) << c.name;
  }
  // The layout rows for the embedded user record are built with 241 written out, while the writes
  // go through this descriptor, so both must agree.
  EXPECT_EQ(ExitInfo::user.at, 241);
}

// Before CONFIG.RA is read a few bytes get defaults, by offset.
TEST(RecordLayouts, TheConfigurationDefaultsLieWhereTheLayoutSays) {
  // Compared as whole vectors, so a missing, additional or reordered offset fails just as a
  // changed one does.
  EXPECT_EQ(std::vector<std::uint16_t>(std::begin(state::kConfigDefaultsSeven), std::end(state::kConfigDefaultsSeven)),
            (std::vector<std::uint16_t>{1522, 1525, 1528}));
  EXPECT_EQ(
      std::vector<std::uint16_t>(std::begin(state::kConfigDefaultsFifteen), std::end(state::kConfigDefaultsFifteen)),
      (std::vector<std::uint16_t>{1527, 1543, 2586, 2953}));
}

}  // namespace
}  // namespace tolven
