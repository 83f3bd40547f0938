#include "runtime/bbsfiles/text_display.h"
#include "platform/console/run_main.h"
#include "runtime/bbsfiles/language_load.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/output/device.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/texts/language.h"
#include "tests/runtime/bbsfiles/bbs_files_door.h"
#include "tests/runtime/bbsfiles/display_text.h"

namespace tolven::bbsfiles {
namespace {

using state::Drop;
using state::ExitInfo;
using state::UserRecord;
using test_support::BbsFilesDoor;

using test_support::Count;
using test_support::Lines;

// A caller who presses a key once a number of bytes have arrived. Beside each byte it keeps
// the local text attribute in effect when the byte went out.
class KeyAfterBytes : public test_support::FakePort {
 public:
  void Transmit(std::uint8_t ch) override {
    FakePort::Transmit(ch);
    attributes.push_back(static_cast<char>(platform::Screen.TextAttr));
    if (bytesLeft > 0 && --bytesLeft == 0) Script(key);
  }
  long bytesLeft = 0;
  std::string key;
  std::string attributes;  // one for each byte of `output` since both were last cleared
};

class TextDisplayTest : public ::testing::Test {
 protected:
  TextDisplayTest() {
    // A plain caller unless a test says otherwise: what arrives is the file's bytes.
    Drop.AnsiMode = false;
    Drop.AvatarMode = false;
    languageDir_ = door_.bbs.MakeDir("LANG");
    texts::Language.TextDir = std::string_view(door_.bbs.DosPath("LANG"));
    programDir_ = door_.bbs.MakeDir("PROG");
    state::Door.ProgramDir = std::string_view(door_.bbs.DosPath("PROG\\"));
    textDir_ = door_.bbs.MakeDir("TEXT");
    state::Config.bbsConfig.set(state::BbsConfig::textPath, door_.bbs.DosPath("TEXT"));
    door_.bbs.MakeDir("CUR");
    startDir_ = platform::dos::CurrentDir();
    EXPECT_EQ(platform::dos::ChangeDir(door_.bbs.DosPath("CUR")), platform::dos::Error::Ok);
  }
  ~TextDisplayTest() override { EXPECT_EQ(platform::dos::ChangeDir(startDir_), platform::dos::Error::Ok); }

  void Screen(std::string_view name, std::string_view text) { door_.bbs.WriteText(name, text); }
  std::string Shown(std::string_view name, std::uint8_t expectedResult = 0) {
    caller_.output.clear();
    EXPECT_EQ(DisplayFile(name, "", 0), expectedResult) << name;
    return caller_.output;
  }

  KeyAfterBytes caller_;
  BbsFilesDoor door_{caller_};
  std::string languageDir_, programDir_, textDir_, startDir_;
};

TEST_F(TextDisplayTest, FindsTheFormThatSuitsTheCaller) {
  struct Case {
    const char* what;
    bool ansi, avatar, rip;
    std::vector<std::string> files;
    std::string shown;
  };
  // clang-format off
  const Case cases[] = {
      {"ANSI caller: the runtime's own form first", true, false, false, {"LANG/W.RDU", "LANG/W.ANS"}, "LANG/W.RDU"},
      {"ANSI caller without .RDU", true, false, false, {"LANG/W.ANS", "LANG/W.ASC"}, "LANG/W.ANS"},
      {"ANSI caller falls back to .ASC", true, false, false, {"LANG/W.ASC", "PROG/W.ANS"}, "LANG/W.ASC"},
      {"plain caller sees .ASC", false, false, false, {"LANG/W.RDU", "LANG/W.ASC"}, "LANG/W.ASC"},
      {"plain caller without .ASC searches on", false, false, false, {"LANG/W.RDU", "PROG/W.ASC"}, "PROG/W.ASC"},
      {"RIP caller gets .RIP", true, false, true, {"LANG/W.RDU", "LANG/W.RIP"}, "LANG/W.RIP"},
      {"AVATAR caller", true, true, false, {"LANG/W.AVT", "LANG/W.ANS"}, "LANG/W.AVT"},
      {"program directory, .RDU first", true, false, false, {"PROG/W.ANS", "PROG/W.RDU"}, "PROG/W.RDU"},
      {"plain caller never sees .ANS", false, false, false, {"PROG/W.ANS", "CUR/W.ASC"}, "CUR/W.ASC"},
      {"current directory", true, false, false, {"CUR/W.ANS", "TEXT/W.RDU"}, "CUR/W.ANS"},
      {"BBS text directory", false, false, false, {"TEXT/W.ASC"}, "TEXT/W.ASC"},
      {"the bare name last", false, false, false, {"CUR/W"}, "CUR/W"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const char* dir : {"LANG", "PROG", "CUR", "TEXT"})
      for (const char* ext : {"", ".RDU", ".RIP", ".AVT", ".ANS", ".ASC"})
        std::remove(door_.bbs.Path(std::string(dir) + "/W" + ext).c_str());
    for (const std::string& file : c.files) Screen(file, file);
    Drop.AnsiMode = c.ansi;
    Drop.AvatarMode = c.avatar;
    Drop.exitInfo.set(ExitInfo::ripMode, c.rip);
    EXPECT_EQ(Shown("W"), c.shown) << c.what;
  }
}

TEST_F(TextDisplayTest, NameWithDotOrPathIsOpenedUnchanged) {
  Screen("LANG/MAIN.ANS", "language dir");
  Screen("CUR/MAIN.ANS", "as named");
  door_.bbs.MakeDir("CUR/MENUS");
  Screen("CUR/MENUS/MAIN.ANS", "in a subdirectory");
  EXPECT_EQ(Shown("MAIN.ANS"), "as named");
  EXPECT_EQ(Shown("MENUS\\MAIN.ANS"), "in a subdirectory");
  EXPECT_EQ(Shown("MENUS/MAIN.ANS"), "in a subdirectory");
  EXPECT_EQ(Shown("NOSUCH.ANS", 1), "");
  EXPECT_EQ(Shown("NOSUCH", 1), "");
  EXPECT_FALSE(Display.DisplayActive);
}

class PagedDisplayTest : public TextDisplayTest {
 protected:
  PagedDisplayTest() {
    Drop.exitInfo.User().set(UserRecord::screenLength, std::uint16_t{24});
    Screen("LANG/LONG.ASC", Lines(1, 60));
  }
  std::uint8_t ShowPaged(std::string_view keys) {
    caller_.Script(keys);
    caller_.output.clear();
    caller_.attributes.clear();
    return DisplayFile("LONG", "", 1);
  }
  // Text 68 of a language file of the caller's own.
  void UseMorePromptText(std::uint8_t attribute, const std::string& text) {
    door_.bbs.WriteRal("MORE.RAL", std::map<std::uint16_t, test_support::LanguageText>{{68, {attribute, text}}});
    door_.bbs.WriteLanguage({{.name = "More", .ralFile = door_.bbs.DosPath("MORE.RAL")}});
    ASSERT_EQ(platform::RunMain([] { LoadLanguage(); }), 0);
    texts::Language.TextDir = std::string_view(door_.bbs.DosPath("LANG"));
  }
  static constexpr std::string_view kPrompt = "Continue? [Yes/no/=]";
};

TEST_F(PagedDisplayTest, MorePromptAfterEachPageOfTheScreenLengthLessOne) {
  EXPECT_EQ(ShowPaged("Y\r"), 0);
  const std::string& out = caller_.output;
  EXPECT_EQ(Count(out, kPrompt), 2);
  const std::size_t first = out.find(kPrompt), second = out.find(kPrompt, first + 1);
  EXPECT_EQ(out.substr(0, first), Lines(1, 23));
  // The prompt is erased with backspace, space, backspace for each of its characters.
  std::string erase;
  for (std::size_t i = 0; i < kPrompt.size(); ++i) erase += "\b \b";
  EXPECT_EQ(out.substr(first + kPrompt.size(), erase.size()), erase);
  EXPECT_EQ(out.substr(first + kPrompt.size() + erase.size(), second - first - kPrompt.size() - erase.size()),
            Lines(24, 46));
  EXPECT_NE(out.find(Lines(47, 60)), std::string::npos);
}

TEST_F(PagedDisplayTest, LongMorePromptTextIsCutAt80Characters) {
  const std::string shown = std::string(70, 'p') + "0123456789";
  UseMorePromptText(0, "YN= " + shown);
  EXPECT_EQ(ShowPaged("Y\r"), 0);
  const std::string& out = caller_.output;
  // The prompt shows its first 76 characters and is erased for exactly those.
  const std::string cut = shown.substr(0, 76);
  std::string erase;
  for (std::size_t i = 0; i < cut.size(); ++i) erase += "\b \b";
  const std::size_t at = out.find(cut);
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("6789"), std::string::npos);
  EXPECT_EQ(out.substr(at + cut.size(), erase.size() + 6), erase + "line 2");
}

TEST_F(PagedDisplayTest, AnswerKeysAndPromptFollowTheColourOfTheText) {
  struct Case {
    std::uint8_t attribute;
    const char* text;
    std::uint8_t promptAttribute;
  };
  Drop.AnsiMode = true;  // a caller who sees colours
  // A text marked with byte 255 gets its colour code after the first word from GetText.
  for (const Case c : {Case{14, "JNX Weiter? [Ja/nein/X]", 0x0E}, Case{0, "JNX Weiter? [Ja/nein/X]", 0x07},
                       Case{14, "JNX Weiter? [Ja/nein/X]\xFF", 0x0E}, Case{0, "JNX Weiter? [Ja/nein/X]\xFF", 0x07}}) {
    SCOPED_TRACE(std::to_string(c.attribute) + " " + c.text);
    UseMorePromptText(c.attribute, c.text);
    // J goes on to the second page, N stops there.
    EXPECT_EQ(ShowPaged("JN"), 2);
    const std::string& out = caller_.output;
    constexpr std::string_view kShown = "Weiter? [Ja/nein/X]";
    EXPECT_EQ(Count(out, kShown), 2);
    EXPECT_EQ(out.find("JNX"), std::string::npos);
    EXPECT_EQ(out.find('`'), std::string::npos);
    const std::size_t at = out.find(kShown);
    EXPECT_EQ(caller_.attributes.substr(at, kShown.size()), std::string(kShown.size(), char(c.promptAttribute)));
    // Each prompt is erased for exactly its characters.
    EXPECT_EQ(Count(out, "\b \b"), 2 * static_cast<int>(kShown.size()));
    // The colour from before the prompt is back for the page after it.
    const std::size_t next = out.find("line 24");
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(caller_.attributes[next], char(0x07));
  }
}

TEST_F(PagedDisplayTest, FormFeedRestartsTheCount) {
  Screen("LANG/FF.ASC", Lines(1, 20) + "\f" + Lines(21, 50));
  caller_.Script("Y");
  caller_.output.clear();
  EXPECT_EQ(DisplayFile("FF", "", 1), 0);
  const std::string& out = caller_.output;
  ASSERT_EQ(Count(out, kPrompt), 1);
  // The form feed reaches the caller as a clear screen; the page counts from there.
  const std::string page = out.substr(0, out.find(kPrompt));
  EXPECT_EQ(page.substr(0, Lines(1, 20).size()), Lines(1, 20));
  EXPECT_TRUE(page.ends_with(Lines(21, 44))) << page;
}

TEST_F(PagedDisplayTest, LongLinesCountAsTheRowsTheyWrapTo) {
  Screen("LANG/WIDE.ASC", std::string(200, 'w') + "\r\n" + Lines(1, 30));
  caller_.Script("=");
  caller_.output.clear();
  EXPECT_EQ(DisplayFile("WIDE", "", 1), 0);
  const std::string& out = caller_.output;
  EXPECT_EQ(out.substr(0, out.find(kPrompt)), std::string(200, 'w') + "\r\n" + Lines(1, 20));
}

TEST_F(PagedDisplayTest, ScreenLengthOfZeroOrOneShowsEverythingWithoutPrompt) {
  for (std::uint16_t length : {0, 1}) {
    Drop.exitInfo.User().set(UserRecord::screenLength, length);
    EXPECT_EQ(ShowPaged(""), 0);
    EXPECT_EQ(caller_.output, Lines(1, 60)) << length;
  }
}

TEST_F(PagedDisplayTest, StopKeyEndsTheDisplayAndIsTheResult) {
  caller_.bytesLeft = 30;
  caller_.key = "s";
  Screen("LANG/STOP.ASC", Lines(1, 100));
  Drop.exitInfo.User().set(UserRecord::screenLength, std::uint16_t{200});
  EXPECT_EQ(DisplayFile("STOP", "sS", 1), 's');
  EXPECT_EQ(caller_.output.find("line 90"), std::string::npos);
  EXPECT_FALSE(Display.DisplayActive);
  EXPECT_TRUE(output::Device.StopKeys.empty());

  // Shown from the inline code in some text: the display stops there as well.
  caller_.output.clear();
  caller_.bytesLeft = 30;
  output::Write("\x0B!STOP|");
  EXPECT_NE(caller_.output.find("line 1\r\n"), std::string::npos);
  EXPECT_EQ(caller_.output.find("line 90"), std::string::npos);
  EXPECT_FALSE(Display.DisplayActive);
}

// Stopped output would swallow a more-prompt, so a stop key on a page of a paged display ends
// the display there: no prompt, no key waited for, the key is the result.
TEST_F(PagedDisplayTest, StopKeyOnTheFirstPageEndsTheDisplayThere) {
  Screen("LANG/OUTER.ASC", "outer\r\n\x0B!LONG|after\r\n");
  struct Case {
    const char* what;
    std::function<int()> show;
    int result;  // -1: the inline code reports none
  };
  // clang-format off
  const Case cases[] = {
      {"a display with stop keys", [] { return DisplayFile("LONG", "sS", 1); }, 's'},
      {"the inline code", [] {
         output::Write("\x0B!LONG|");
         return -1;
       }, -1},
      {"nested in a display with stop keys", [] { return DisplayFile("OUTER", "sS", 1); }, 's'},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    caller_.output.clear();
    // In the second piece of 128 bytes, the one that fills the first page.
    caller_.bytesLeft = 150;
    caller_.key = "s";
    const std::uint64_t idleBefore = door_.clock.IdleWaits();
    int result = 0;
    ASSERT_EQ(test_support::ExitCodeOf([&] { result = c.show(); }), -1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(door_.clock.IdleWaits(), idleBefore);
    EXPECT_NE(caller_.output.find("line 1\r\n"), std::string::npos);
    EXPECT_EQ(caller_.output.find("line 23"), std::string::npos);
    EXPECT_EQ(caller_.output.find("after"), std::string::npos);
    EXPECT_FALSE(Display.DisplayActive);
    EXPECT_FALSE(output::OutputStopped());
  }
}

// A stop key typed right after the more-prompt's answer stops what follows, never the
// prompt's own erasing: the prompt leaves the caller's screen whole.
TEST_F(PagedDisplayTest, StopKeyRightAfterTheAnswerLeavesNoPromptBehind) {
  for (const std::string answers : {"=s", "Ys"}) {
    SCOPED_TRACE(answers);
    caller_.output.clear();
    caller_.bytesLeft = static_cast<long>(Lines(1, 23).size() + kPrompt.size());
    caller_.key = answers;
    EXPECT_EQ(DisplayFile("LONG", "sS", 1), 's');
    const std::string& out = caller_.output;
    std::string erase;
    for (std::size_t i = 0; i < kPrompt.size(); ++i) erase += "\b \b";
    EXPECT_EQ(out.substr(0, Lines(1, 23).size() + kPrompt.size() + erase.size()),
              Lines(1, 23) + std::string(kPrompt) + erase)
        << out;
    EXPECT_EQ(out.find('`'), std::string::npos) << out;
    EXPECT_EQ(out.find("line 40"), std::string::npos) << out;
    EXPECT_FALSE(Display.DisplayActive);
    EXPECT_TRUE(output::Device.StopKeys.empty());
  }
}

// Art files in the screen mode: rows as the caller's screen moves, the picture's end at
// Ctrl-Z or its SAUCE record, inline codes on or off.
class ArtDisplayTest : public PagedDisplayTest {
 protected:
  ArtDisplayTest() { Drop.AnsiMode = true; }
  static std::string Sauce(int comments) {
    std::string record = "SAUCE00" + std::string(121, ' ');
    record[104] = static_cast<char>(comments);
    std::string block;
    if (comments > 0) block = "COMNT" + std::string(static_cast<std::size_t>(comments) * 64, 'c');
    return block + record;
  }
  std::uint8_t ShowArt(std::string_view keys, DisplayMode mode = {.screenRows = true}) {
    caller_.Script(keys);
    caller_.output.clear();
    return DisplayFile("ART", "", 1, mode);
  }
};

TEST_F(ArtDisplayTest, ThePictureEndsAtCtrlZOrItsSauceRecord) {
  struct Case {
    const char* what;
    std::string file;
    std::string shown;
  };
  const Case cases[] = {
      {"Ctrl-Z and a SAUCE record after it", "\x1B[1;33mart\x1B[0m\x1A" + Sauce(0), "\x1B[1;33mart\x1B[0m"},
      {"a SAUCE record without Ctrl-Z", "art" + Sauce(0), "art"},
      {"a SAUCE record with comments", "art" + Sauce(2), "art"},
      {"no record", "art\r\n", "art\r\n"},
      {"Ctrl-Z in the middle",
       "top\x1A"
       "hidden",
       "top"},
      {"a file too short for a record", "SAUCE00", "SAUCE00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen("LANG/ART.ANS", c.file);
    EXPECT_EQ(ShowArt(""), 0);
    EXPECT_EQ(caller_.output, c.shown);
  }
}

TEST_F(ArtDisplayTest, RowsAreCountedAsTheCallersScreenMoves) {
  // With 24 rows the page is full when the cursor reaches row 24.
  struct Case {
    const char* what;
    std::string page;  // what the first page shows before the prompt
  };
  std::string colouredLines;
  // 75 characters a row, and 7 bytes of colour: the board's rule counts 82 columns.
  for (int i = 1; i <= 23; ++i)
    colouredLines += "\x1B[1;3" + std::to_string(i % 8) + "m" + std::string(75, static_cast<char>('a' + i)) + "\r\n";
  std::string fullRows;  // lines of exactly 80 characters wrap by themselves
  for (int i = 1; i <= 23; ++i) fullRows += std::string(80, static_cast<char>('a' + i % 26));
  const Case cases[] = {
      {"escape sequences take no columns", colouredLines},
      {"a line of 80 characters wraps to the next row", fullRows},
      {"a cursor move up gives rows back", std::string(20, '\n') + "\x1B[5A" + std::string(8, '\n')},
      {"a position counts from the top", "\x1B[2J\x1B[10;1Hx\x1B[24;1H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Screen("LANG/ART.ANS", c.page + "next page\r\n");
    EXPECT_EQ(ShowArt("Y"), 0);
    // The page, then the prompt in its colour.
    EXPECT_EQ(caller_.output.substr(0, caller_.output.find(kPrompt)), c.page + "\x1B[0m");
    EXPECT_NE(caller_.output.find("next page"), std::string::npos);
  }
  // The board's rule counts the escape sequences' bytes as columns and pages too early.
  Screen("LANG/ART.ANS", colouredLines + "next page\r\n");
  EXPECT_EQ(ShowArt("=", {}), 0);
  EXPECT_LT(caller_.output.find(kPrompt), colouredLines.size());
}

TEST_F(ArtDisplayTest, InlineCodesCanBeSwitchedOff) {
  Screen("LANG/ART.ANS",
         "`F12:red \x06"
         "A \x01wait");
  EXPECT_EQ(ShowArt("", {.screenRows = true, .inlineCodes = false}), 0);
  EXPECT_EQ(caller_.output,
            "`F12:red \x06"
            "A \x01wait");
  // With them on, the codes act and Ctrl-A waits for Enter.
  EXPECT_EQ(ShowArt("\r", {.screenRows = true}), 0);
  EXPECT_EQ(caller_.output.find('`'), std::string::npos) << caller_.output;
  EXPECT_NE(caller_.output.find(test_support::BbsFixture::kCallerName), std::string::npos) << caller_.output;
}

}  // namespace
}  // namespace tolven::bbsfiles
