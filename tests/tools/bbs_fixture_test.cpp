// The scratch BBS that other tests build on: its directory, its defaults, and the language
// file encoding, checked against the reader's rule "position = stored - stored / 256".
#include "tests/support/bbs_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tolven::test_support {
namespace {

// The inner block ends the fixture's life, so the last check looks at the directory after the
// destructor has run. By then it holds a subdirectory with a file in it, so the removal has to
// take the whole tree.
TEST(BbsFixture, ScratchDirectoryInLinuxAndDosFormRemovedAtTheEnd) {
  std::string dir;
  {
    BbsFixture bbs;
    dir = bbs.Dir();
    EXPECT_TRUE(dir.starts_with("/tmp/tolven-bbs-"));
    EXPECT_EQ(dir.back(), '/');
    // Builds the expected form by hand: /tmp/tolven-bbs-x/ becomes Z:\tmp\tolven-bbs-x\, whose
    // closing backslash lets a file name follow directly.
    std::string expected = "Z:" + dir;
    for (char& ch : expected)
      if (ch == '/') ch = '\\';
    EXPECT_EQ(bbs.Dos(), expected);
    EXPECT_EQ(bbs.DosPath("NODE2\\EXITINFO.BBS"), expected + "NODE2\\EXITINFO.BBS");
    bbs.MakeDir("NODE2");
    bbs.WriteExitInfo({}, "NODE2/EXITINFO.BBS");
    EXPECT_TRUE(bbs.Exists("NODE2/EXITINFO.BBS"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// Each edit changes one field, and reading the file back shows both the edit and the defaults that
// it left standing.
TEST(BbsFixture, DefaultsAndEdits) {
  BbsFixture bbs;
  bbs.WriteConfig([](BbsConfig& c) { c.set(BbsConfig::multiLine, true); });
  const BbsConfig config = bbs.ReadRecords<BbsConfig>("CONFIG.RA").at(0);
  EXPECT_EQ(config.get(BbsConfig::version), 0x200);
  EXPECT_EQ(config.get(BbsConfig::systemPath), bbs.Dos());
  EXPECT_EQ(config.get(BbsConfig::logFileName), bbs.DosPath("RA.LOG"));
  EXPECT_TRUE(config.get(BbsConfig::multiLine));

  bbs.WriteExitInfo([](ExitInfo& e) { e.set(ExitInfo::timeLeft, std::uint16_t{5}); });
  const ExitInfo drop = bbs.ReadRecords<ExitInfo>("EXITINFO.BBS").at(0);
  EXPECT_EQ(drop.get(ExitInfo::baud), 0);
  EXPECT_EQ(drop.get(ExitInfo::timeLeft), 5);
  EXPECT_EQ(drop.User().get(UserRecord::name), BbsFixture::kCallerName);
  // The mask pins this bit alone; the default may set others.
  EXPECT_EQ(drop.User().get(UserRecord::attribute1) & 0x08, 0x08);

  // The second call leaves out its line, which must then be stored as 1, and logs off at an
  // earlier clock time than it logged on.
  bbs.WriteCallLog({{.line = 2, .name = "Ann Lee", .speed = 14400},
                    {.name = "Bo", .callCount = 1, .logOn = "23:50", .logOff = "00:20", .attributes = 1}});
  const auto calls = bbs.ReadRecords<CallRecord>("LASTCALL.BBS");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].get(CallRecord::line), 2);
  EXPECT_EQ(calls[0].get(CallRecord::callerName), "Ann Lee");
  EXPECT_EQ(calls[0].get(CallRecord::speed), 14400);
  EXPECT_EQ(calls[1].get(CallRecord::line), 1);
  EXPECT_EQ(calls[1].get(CallRecord::callCount), 1);
  EXPECT_EQ(calls[1].get(CallRecord::logOff), "00:20");
  EXPECT_EQ(calls[1].get(CallRecord::attributes), 1);

  bbs.WriteLimits({{.level = 50, .dailyMinutes = 60, .downloadKB = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}});
  const auto limits = bbs.ReadRecords<LimitsEntry>("LIMITS.RA");
  ASSERT_EQ(limits.size(), 1u);
  // The twelve limits all differ, so the value tells which slot was chosen: 300 baud takes the
  // first, 28800 the eleventh and 0 the twelfth.
  EXPECT_EQ(limits[0].get(state::DownloadLimitFor(300)), 1);
  EXPECT_EQ(limits[0].get(state::DownloadLimitFor(28800)), 11);
  EXPECT_EQ(limits[0].get(state::DownloadLimitFor(0)), 12);

  bbs.WriteDorInfo(2);
  const std::string dorInfo = bbs.ReadFile("DORINFO1.DEF");
  EXPECT_NE(dorInfo.find("\r\nSysop\r\nCOM2\r\n"), std::string::npos);
}

TEST(RalEncoding, StoredStartsDecodeToTheirPositions) {
  // The reader takes 600 / 256 = 2 off again, which gives 598.
  EXPECT_EQ(tools::RalStoredStart(598), 600);
  for (std::uint32_t position = 0; position < 65000; ++position) {
    const std::uint16_t stored = tools::RalStoredStart(position);
    // ASSERT stops at the first wrong position, where EXPECT would report thousands.
    ASSERT_EQ(stored - stored / 256u, position) << position;
  }
  // The largest 16-bit value decodes to 65535 - 255 = 65280, so position 65535 has no stored form.
  EXPECT_THROW(tools::RalStoredStart(65535), std::runtime_error);
}

TEST(RalEncoding, TextsWithAttributesReadBack) {
  BbsFixture bbs;
  bbs.WriteRal("ENGLISH.RAL", {{14, "Press (Enter) to continue:"}, {0, ""}, {10, "Y Yes\xFF"}});
  const std::string ral = bbs.ReadFile("ENGLISH.RAL");
  ASSERT_EQ(BbsFixture::RalTextCount(ral), 3u);
  // The count takes 2 bytes and three starts take 6; then each text has its attribute byte in
  // front: 1 + 26, 1 + 0 and 1 + 6.
  EXPECT_EQ(ral.size(), 2u + 6u + 27u + 1u + 7u);
  EXPECT_EQ(BbsFixture::RalText(ral, 1).attribute, 14);
  EXPECT_EQ(BbsFixture::RalText(ral, 1).text, "Press (Enter) to continue:");
  EXPECT_EQ(BbsFixture::RalText(ral, 2).text, "");
  EXPECT_EQ(BbsFixture::RalText(ral, 3).text, "Y Yes\xFF");  // the last text runs to the end of the file

  // 298 texts put the first one at position 598, stored as 600.
  bbs.WriteRal("BIG.RAL", {{298, {7, "last"}}, {1, {9, "first"}}});
  const std::string big = bbs.ReadFile("BIG.RAL");
  // The first start follows the 2-byte count, low byte first; the table of starts ends at 2 + 298
  // * 2 = 598.
  EXPECT_EQ(static_cast<std::uint8_t>(big[2]) | static_cast<std::uint8_t>(big[3]) << 8, 600);
  EXPECT_EQ(BbsFixture::RalText(big, 1).text, "first");
  // Text 2 was not given, so the gap between the numbered texts reads as empty.
  EXPECT_EQ(BbsFixture::RalText(big, 2).text, "");
  EXPECT_EQ(BbsFixture::RalText(big, 298).attribute, 7);
  EXPECT_EQ(BbsFixture::RalText(big, 298).text, "last");

  // The last argument asks for more texts than the highest number given, so the count is 10
  // although only text 3 has content.
  bbs.WriteRal("TEN.RAL", {{3, {0, "three"}}}, 10);
  EXPECT_EQ(BbsFixture::RalTextCount(bbs.ReadFile("TEN.RAL")), 10u);
}

}  // namespace
}  // namespace tolven::test_support
