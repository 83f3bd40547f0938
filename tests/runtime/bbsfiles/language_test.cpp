/*
 * Builds language text files byte by byte, loads them through LoadLanguage and checks what GetText
 * answers, for intact files as well as damaged ones. The language list leads to the text file, and
 * the loaded language lives in the global texts::Language until it is closed or reset. Further
 * tests follow the fallbacks from the caller's language to language 1, then ENGLISH.RAL, then the
 * built-in texts, with the messages and pauses on the way.
 */
#include "runtime/texts/language.h"
#include "platform/console/run_main.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <map>
#include <string>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/language_load.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/floor_services.h"
#include "tests/support/screen_text.h"

namespace tolven::bbsfiles {
namespace {

using state::Door;
using state::Drop;
using state::UserRecord;
using test_support::BbsFixture;
using test_support::LanguageText;
using test_support::RowTrimmed;

// Low byte first, as the text file stores its numbers: Word(600) gives the bytes 58 02 in
// hexadecimal.
std::string Word(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// The files loaded here begin with the number of texts and then one start per text, as 16-bit
// words. At its start a text has a colour byte, followed by its characters. It ends where the next
// text starts, and the last one runs to the end of the file.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::ResetWithFakeServices();
    platform::SetClock(&clock_);
    Door.StartDir = util::Text(bbs_.Dos());
    state::Config.BbsSystemDir = util::Text(bbs_.Dos());
    state::Config.bbsConfig = bbs_.Config();
    Drop.exitInfo = BbsFixture::DefaultExitInfo();
  }
  void TearDown() override { test_support::ResetWithFakeServices(); }

  // Opens `bytes` as the language text file of language 1.
  void Load(std::string_view bytes) {
    // The text file and the list that names it must both exist before LoadLanguage runs. A failed
    // ASSERT_EQ leaves just this helper, and the calling test goes on.
    bbs_.WriteText("TEST.RAL", bytes);
    bbs_.WriteLanguage({{.name = "Test", .ralFile = bbs_.DosPath("TEST.RAL")}});
    ASSERT_EQ(platform::RunMain([] { LoadLanguage(); }), 0);
  }
  void LoadTexts(const std::map<std::uint16_t, LanguageText>& texts, std::uint16_t count = 0) {
    Load(tools::RalFileBytes(texts, count));
  }
  std::uint8_t CallerLanguage() const { return Drop.exitInfo.User().get(UserRecord::language); }

  platform::FakeClock clock_;
  BbsFixture bbs_;
};

TEST_F(LanguageTest, TextsComeWithTheirColourCode) {
  // Colour 0 adds no code; another colour goes in front of the text, or behind the space if a byte
  // 255 marks the text. Strings with zero bytes are given their length so that these bytes reach
  // the file, and text 5 is split in two literals because the hexadecimal escape would otherwise
  // take in the B.
  LoadTexts({{1, {0, "Plain"}},
             {2, {14, "Press (Enter) to continue:"}},
             {3, {10, "Y Yes\xFF"}},
             {4, {10, "Ja\xFF"}},
             {5,
              {12,
               "A\xFF"
               "B C"}},
             {6, {0, std::string("Hi\0\xFF\0", 5)}},
             {7, {7, ""}},
             {8, {0, std::string("\0\xFF", 2)}},
             {9, {0, ""}},
             {10, {3, "Last"}}});
  EXPECT_EQ(texts::Language.TextCount, 10);
  // clang-format off
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {1, "Plain"},
      {2, "`A14:Press (Enter) to continue:"},
      {3, "Y `A10:Yes"},
      {4, "`A10:Ja"},             // marked, but no space: colour in front
      {5, "A\xFF" "B `A12:C"},    // the byte 255 stays inside the text
      {6, "Hi"},                  // trailing 0 and 255 bytes are no part of it
      {7, "`A7:"},                // empty, coloured: the colour code alone
      {8, ""},                    // only 0 and 255 bytes, and no built-in text
      {9, ""},                    // empty without a built-in text
      {10, "`A3:Last"},           // the last text runs to the end of the file
      {0, ""},
      {11, ""},
  };
  // clang-format on
  for (const auto& [n, expected] : cases) EXPECT_EQ(texts::GetText(n), expected) << n;
}

// A code is taken at the front or behind the first space and is cut out of the text; one behind
// the second space stays. It needs one to three digits and a colon, so `A255: counts but `A1234:
// and `A14 do not. With a code at the front, a later one is left in place.
TEST(SplitColourCode, TakesTheCodeFromWhereGetTextPutsIt) {
  struct Case {
    std::string_view text, colourCode, rest;
  };
  // clang-format off
  const Case cases[] = {
      {"`A14:Press (Enter)", "`A14:", "Press (Enter)"},
      {"`A255:x", "`A255:", "x"},
      {"`A7:", "`A7:", ""},
      {"Y `A10:Yes", "`A10:", "Y Yes"},  // a text marked with byte 255
      {"YN= `A14:Continue? [Yes/no/=]", "`A14:", "YN= Continue? [Yes/no/=]"},
      {"`A14:Y `A10:Yes", "`A14:", "Y `A10:Yes"},
      {"Y Yes `A10:", "", "Y Yes `A10:"},
      {"Y `A1x:Yes", "", "Y `A1x:Yes"},
      {"Plain", "", "Plain"},
      {"`A:x", "", "`A:x"},
      {"`A1x:y", "", "`A1x:y"},
      {"`A1234:y", "", "`A1234:y"},
      {"`A14", "", "`A14"},
  };
  // clang-format on
  for (const Case& c : cases) {
    const texts::ColouredText split = texts::SplitColourCode(c.text);
    EXPECT_EQ(split.colourCode, c.colourCode) << c.text;
    EXPECT_EQ(split.text, c.rest) << c.text;
  }
}

TEST_F(LanguageTest, MissingTextsFallBackToTheBuiltInOnes) {
  LoadTexts({{1, {0, ""}}, {2, {0, std::string("\0\xFF", 2)}}, {3, {0, "Drie"}}}, 3);
  EXPECT_EQ(texts::GetText(1), "Y Yes");
  EXPECT_EQ(texts::GetText(2), "N No");
  EXPECT_EQ(texts::GetText(3), "Drie");
  // A number beyond the file's three texts still gets its built-in text, while number 0 gives an
  // empty one.
  EXPECT_EQ(texts::GetText(37), "Sorry, but your access to this system has been suspended by the sysop.");
  EXPECT_EQ(texts::GetText(0), "");
}

TEST_F(LanguageTest, StoredStartIsConvertedToAFilePosition) {
  // One text whose stored start 600 means file position 598.
  std::string bytes = Word(1) + Word(600);
  bytes.resize(598, '\0');
  bytes += '\x0F';
  bytes += "Hallo";
  Load(bytes);
  EXPECT_EQ(texts::GetText(1), "`A15:Hallo");
}

TEST_F(LanguageTest, DamagedStartsGiveEmptyOrBuiltInTexts) {
  // Texts 1 and 2 lie past the end of the file (text 2 also ends, where text 3 starts,
  // before it starts); texts 3 and 4 are intact.
  std::string bytes = Word(4) + Word(60000) + Word(61000) + Word(10) + Word(13);
  // The count and four starts fill bytes 0 to 9, so text 3 begins at 10. Its length is 13 - 10 - 1
  // = 2, the colour byte not counted, which gives "Ok".
  bytes += "\x07Ok";
  bytes += std::string("\0Vier", 5);
  Load(bytes);
  // An input/output error: empty, not the built-in text.
  EXPECT_EQ(texts::GetText(1), "");
  EXPECT_EQ(texts::GetText(2), "");
  EXPECT_EQ(texts::GetText(3), "`A7:Ok");
  EXPECT_EQ(texts::GetText(4), "Vier");
}

TEST_F(LanguageTest, LengthIsTheLowByteOfEndMinusStartMinusOne) {
  // Text 1 starts at 10 and "ends" at 6, where text 2 starts: 6 - 10 - 1 is 251 in 8 bits.
  // Text 2 runs from 6 to the end of the file, over text 1.
  std::string bytes = Word(2) + Word(10) + Word(6);
  // Text 1 has its colour byte at 10 and then the 251 letters up to the end of the file at 262.
  // Text 2 gets 262 - 6 - 1 = 255 characters, which still fits in 8 bits.
  bytes += std::string("\0xyz", 4);
  bytes += '\0';
  bytes += std::string(251, 'b');
  Load(bytes);
  EXPECT_EQ(texts::GetText(1), std::string(251, 'b'));
  EXPECT_EQ(texts::GetText(2), std::string("xyz\0", 4) + std::string(251, 'b'));
}

TEST_F(LanguageTest, CountBeyondTheFileReadsNothing) {
  // The count promises 300 starts, but the file ends after five bytes. Text 1 has a built-in text
  // and still comes out empty, since a failed read does not fall back to it.
  Load(Word(300) + Word(4) + "X");
  for (std::uint16_t n = 1; n <= 300; ++n) EXPECT_EQ(texts::GetText(n), "") << n;  // every read fails
}

TEST_F(LanguageTest, CallerLanguageZeroIsLanguageOne) {
  Drop.exitInfo.User().set(UserRecord::language, std::uint8_t{0});
  LoadTexts({{1, {0, "Ja"}}});
  // The 0 is replaced by 1 in the caller's record itself, and no message is shown.
  EXPECT_EQ(CallerLanguage(), 1);
  EXPECT_EQ(texts::Language.LanguageName, "Test");
  EXPECT_EQ(texts::GetText(1), "Ja");
  EXPECT_EQ(RowTrimmed(1), "");
}

TEST_F(LanguageTest, UnusableLanguageFallsBackToLanguageOne) {
  bbs_.WriteRal("ONE.RAL", std::vector<LanguageText>{{0, "One"}});
  bbs_.WriteLanguage({{.name = "One", .ralFile = bbs_.DosPath("ONE.RAL"), .textPath = "C:\\TXT\\"},
                      {.name = "Two", .ralFile = bbs_.DosPath("MISSING.RAL")}});
  Drop.exitInfo.User().set(UserRecord::language, std::uint8_t{2});
  const auto before = platform::TickCount();

  EXPECT_EQ(platform::RunMain([] { LoadLanguage(); }), 0);
  EXPECT_EQ(RowTrimmed(1), "Unable to use requested .RAL file. Trying language 1.");
  // The DOS timer ticks about 18.2 times a second, so a pause of one second takes at least 18
  // ticks.
  EXPECT_GE(platform::TickCount() - before, 18u);  // the one-second pause
  EXPECT_EQ(texts::Language.LanguageName, "One");
  EXPECT_EQ(texts::Language.TextDir, "C:\\TXT\\");
  // The fallback changes the loaded language but not the caller's choice, unlike a language of 0,
  // which is rewritten.
  EXPECT_EQ(CallerLanguage(), 2);
  EXPECT_EQ(texts::GetText(1), "One");
}

TEST_F(LanguageTest, WithoutLanguageListTheFallbackFileIsUsed) {
  bbs_.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "English"}});
  const std::string back = platform::dos::CurrentDir();
  // ENGLISH.RAL is opened by its bare name, so the current directory has to be the one that holds
  // it. The checks up to the way back are EXPECTs, so a failure among them does not leave later
  // tests in the wrong directory.
  ASSERT_EQ(::chdir(bbs_.Dir().c_str()), 0);

  EXPECT_EQ(platform::RunMain([] { LoadLanguage(); }), 0);
  EXPECT_EQ(platform::dos::ChangeDir(back), platform::dos::Error::Ok);
  EXPECT_EQ(RowTrimmed(1), "Unable to use requested .RAL file. Trying language 1.");
  EXPECT_EQ(RowTrimmed(2), "Unable to use language 1. Trying ENGLISH.RAL");
  EXPECT_EQ(texts::Language.LanguageName, "Default");
  EXPECT_EQ(texts::Language.RalFile, "ENGLISH.RAL");
  EXPECT_EQ(CallerLanguage(), 0);
  EXPECT_EQ(texts::GetText(1), "English");
}

TEST_F(LanguageTest, NoTextFileAtAllWarnsAndLogs) {
  state::Config.bbsConfig.set(state::BbsConfig::logFileName, bbs_.DosPath("RA.LOG"));
  const auto before = platform::TickCount();

  EXPECT_EQ(platform::RunMain([] { LoadLanguage(); }), 0);
  EXPECT_EQ(RowTrimmed(3), "WARNING: Unable to open any .RAL file. Some text may be suppressed!");
  EXPECT_GE(platform::TickCount() - before, 36u);  // two one-second pauses
  EXPECT_NE(bbs_.ReadFile("RA.LOG").find(" WARNING: Unable to open any .RAL file. Some text may be suppressed!\r\n"),
            std::string::npos);
  // With no file loaded, GetText still has the built-in texts: text 1 has one, text 3 has none and
  // is empty.
  EXPECT_EQ(texts::Language.TextCount, 0);
  EXPECT_EQ(CallerLanguage(), 0);
  EXPECT_EQ(texts::GetText(1), "Y Yes");
  EXPECT_EQ(texts::GetText(3), "");
}

TEST_F(LanguageTest, ClosedLanguageAnswersWithBuiltInTexts) {
  LoadTexts({{1, {0, "Ja"}}});
  // Closing drops the count to 0, so text 1 is the built-in one again and not the "Ja" of the
  // file. An open file with a failing read gives an empty text instead.
  texts::CloseLanguage();
  EXPECT_EQ(texts::Language.TextCount, 0);
  EXPECT_FALSE(texts::Language.TextFile.IsOpen());
  EXPECT_EQ(texts::GetText(1), "Y Yes");
}

}  // namespace
}  // namespace tolven::bbsfiles
