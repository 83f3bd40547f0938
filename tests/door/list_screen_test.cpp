/*
 * Checks the parts of the list screen that need no terminal: the title box as text, the number of
 * pages for a number of calls, and the step from one list state to the next on a key. Visible
 * strips the colour sequences, so that the box can be measured in screen columns.
 */
#include "door/list_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolven::door {
namespace {

// The characters that a terminal shows of a text: CSI sequences (ESC [ ... final) left out.
std::string Visible(std::string_view text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      // Skips ESC and the bracket together. The bracket itself lies between '@' and '~', so the
      // scan below would otherwise take it for the final byte. For ESC [2J it stops at the J, and
      // the loop's own step passes that.
      i += 2;
      while (i < text.size() && !(text[i] >= '@' && text[i] <= '~')) ++i;
      continue;
    }
    shown += text[i];
  }
  return shown;
}

TEST(TitleBox, ThreeLinesOfEightyCharacters) {
  for (const std::string_view title :
       {kListTitle, std::string_view("Dorsan Software Last Callers List v0.10           ")}) {
    const std::string shown = Visible(TitleBox(title));
    // Three rows of 80 with no line breaks between them, so the rows start at 0, 80 and 160. The
    // middle one adds up as 3 + 50 + 26 + 1, which is why a title must be exactly 50 characters.
    ASSERT_EQ(shown.size(), 240u);
    EXPECT_EQ(shown.substr(0, 1), "\xDA");
    EXPECT_EQ(shown.substr(79, 1), "\xBF");
    EXPECT_EQ(shown.substr(80, 3), "\xB3  ");
    EXPECT_EQ(shown.substr(83, 50), title);
    EXPECT_EQ(shown.substr(133, 26), " (c) 2026 Dorsan Software ");
    EXPECT_EQ(shown.substr(159, 1), "\xB3");
    EXPECT_EQ(shown.substr(160, 1), "\xC0");
    EXPECT_EQ(shown.substr(239, 1), "\xD9");
  }
  // The background is set before the screen is cleared, then come the box colours and the corner:
  // 5 + 4 + 9 + 1 = 19 characters.
  EXPECT_EQ(TitleBox(kListTitle).substr(0, 19), "\x1b[40m\x1b[2J\x1b[0;1;47m\xDA");
}

TEST(PageCount, TwelveCountedCallsAPageAndAtLeastOne) {
  EXPECT_EQ(PageCount(0), 1);
  EXPECT_EQ(PageCount(1), 1);
  EXPECT_EQ(PageCount(12), 1);
  EXPECT_EQ(PageCount(13), 2);
  EXPECT_EQ(PageCount(24), 2);
  // Rounded up: 83333 full pages hold 999996 calls, and the last four need one more.
  EXPECT_EQ(PageCount(1000000), 83334);
}

TEST(ApplyListKey, FollowsTheStateTable) {
  struct Case {
    std::uint8_t key;
    ListState before;
    ListOutcome outcome;
    ListState after;
  };
  // clang-format off
  const Case cases[] = {
      {'Q', {3, false}, ListOutcome::Ended, {3, false}},
      {'q', {3, true}, ListOutcome::Ended, {3, true}},
      {'S', {2, false}, ListOutcome::ShowStatistics, {2, false}},
      {'s', {2, true}, ListOutcome::ShowStatistics, {2, true}},
      {'<', {2, true}, ListOutcome::ShowPage, {1, false}},
      {'<', {0, false}, ListOutcome::ShowPage, {0, false}},
      {'>', {0, false}, ListOutcome::ShowPage, {1, false}},
      {'\r', {4, false}, ListOutcome::ShowPage, {5, false}},
      {'>', {4, true}, ListOutcome::Ended, {4, true}},
      {'\r', {0, true}, ListOutcome::Ended, {0, true}},
      {'x', {1, false}, ListOutcome::Ignored, {1, false}},
      {' ', {1, true}, ListOutcome::Ignored, {1, true}},
      {'\n', {1, false}, ListOutcome::Ignored, {1, false}},
      {'H', {1, false}, ListOutcome::Ignored, {1, false}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The key changes the state in place, so each case works on a copy. Going back from page 0
    // stays there, and going forward at the end of the log ends the list without touching the page
    // index.
    ListState state = c.before;
    EXPECT_EQ(ApplyListKey(c.key, state), c.outcome) << c.key;
    EXPECT_EQ(state.pageIndex, c.after.pageIndex) << c.key;
    EXPECT_EQ(state.endOfLog, c.after.endOfLog) << c.key;
  }
}

}  // namespace
}  // namespace tolven::door
