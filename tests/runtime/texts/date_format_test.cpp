/*
 * Checks how a stored month-day-year date is shown in each format, how a byte of flags is drawn
 * and which numbers have a built-in text. The date tests share global module state, which the
 * fixture resets before and after each of them. Format 0 takes the caller's own format from that
 * state, so a test has to set it first. The tests for flags and texts only pass arguments and use
 * no fixture. Each expected date, "Invalid" included, is padded to nine characters, the width of
 * the form with a month name.
 */
#include "runtime/texts/date_format.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/state/drop_state.h"
#include "runtime/texts/default_texts.h"
#include "util/module_state.h"

namespace tolven::bbsfiles {
namespace {

class DateFormat : public ::testing::Test {
 protected:
  // No language file is open, so month names are the built-in ones.
  void SetUp() override { util::ResetModuleStates(); }
  void TearDown() override { util::ResetModuleStates(); }
  // Writes into the global caller record, where the value stays until the next call or the reset
  // in TearDown.
  static void SetCallerFormat(std::uint8_t format) {
    state::Drop.exitInfo.User().set(state::UserRecord::dateFormat, format);
  }
};

// Formats above 4 give the same form as 4. The pieces are taken by position from the first eight
// characters, so text after them has no effect.
TEST_F(DateFormat, EachFormatOfAValidDate) {
  struct Case {
    const char* stored;
    std::uint8_t format;
    const char* shown;
  };
  // clang-format off
  const Case cases[] = {
      {"12-25-95", 1, "25-12-95 "},
      {"12-25-95", 2, "12-25-95 "},
      {"12-25-95", 3, "95-12-25 "},
      {"12-25-95", 4, "25-Dec-95"},
      {"01-01-00", 4, "01-Jan-00"},
      {"02-30-95", 4, "30-Feb-95"},  // the day is not checked against the month
      {"05-10-AB", 1, "10-05-AB "},  // letters in the year count as year 0
      {" 5-10-95", 2, " 5-10-95 "},  // pieces are shown as they are stored
      {"12-25-95 and more", 1, "25-12-95 "},
      {"12-25-95", 7, "25-Dec-95"},
      {"12-25-95", 255, "25-Dec-95"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(texts::FormatDate(c.stored, c.format), c.shown) << c.stored << " " << int{c.format};
}

TEST_F(DateFormat, InvalidDates) {
  // Letters make a month invalid, though in the year they are accepted.
  for (const char* stored : {"13-01-95", "00-10-95", "05-32-95", "05-00-95", "AB-10-95", "", "-1-10-95"})
    EXPECT_EQ(texts::FormatDate(stored, 1), "Invalid  ") << '"' << stored << '"';
}

// The edges of the range test, in every format: day 31 and month 12 are dates, day 32 and
// month 13 are not, whatever the format.
TEST_F(DateFormat, TheEdgesOfTheRangeInEveryFormat) {
  struct Case {
    const char* stored;
    const char* shown[4];  // formats 1 to 4
  };
  // clang-format off
  const Case cases[] = {
      {"01-31-95", {"31-01-95 ", "01-31-95 ", "95-01-31 ", "31-Jan-95"}},
      {"12-01-99", {"01-12-99 ", "12-01-99 ", "99-12-01 ", "01-Dec-99"}},
      {"01-32-95", {"Invalid  ", "Invalid  ", "Invalid  ", "Invalid  "}},
      {"01-00-95", {"Invalid  ", "Invalid  ", "Invalid  ", "Invalid  "}},
      {"13-01-95", {"Invalid  ", "Invalid  ", "Invalid  ", "Invalid  "}},
      {"00-01-95", {"Invalid  ", "Invalid  ", "Invalid  ", "Invalid  "}},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (std::uint8_t format = 1; format <= 4; ++format)
      EXPECT_EQ(texts::FormatDate(c.stored, format), c.shown[format - 1]) << c.stored << " in format " << int{format};
    SetCallerFormat(1);
    // The caller's format was just set to 1, so format 0 must give the first column, for invalid
    // dates as well.
    EXPECT_EQ(texts::FormatDate(c.stored, 0), c.shown[0]) << c.stored << " in the caller's format";
  }
}

TEST_F(DateFormat, FormatZeroIsTheCallersOwn) {
  SetCallerFormat(2);
  EXPECT_EQ(texts::FormatDate("12-25-95", 0), "12-25-95 ");
  SetCallerFormat(3);
  EXPECT_EQ(texts::FormatDate("12-25-95", 0), "95-12-25 ");
  // A stored 0 does not refer to the caller's format once more: like the unknown 9, it gives the
  // form with the month name.
  SetCallerFormat(0);
  EXPECT_EQ(texts::FormatDate("12-25-95", 0), "25-Dec-95");
  SetCallerFormat(9);
  EXPECT_EQ(texts::FormatDate("12-25-95", 0), "25-Dec-95");
}

TEST_F(DateFormat, EveryMonthHasItsName) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    const std::string number = std::to_string(month);
    // The month is padded to two digits, as the pieces are found by position. Day 15 is valid in
    // each month.
    const std::string stored = (month < 10 ? "0" : "") + number + "-15-96";
    EXPECT_EQ(texts::FormatDate(stored, 4), std::string("15-") + names[month - 1] + "-96");
  }
}

TEST(FormatFlags, LowestBitFirstFilledWithDashes) {
  struct Case {
    std::uint8_t flags;
    const char* picture;
  };
  // Bit 0 is drawn on the left: 5 is 1 + 4, so places one and three are marked, and 0x81 marks the
  // first and the last.
  const Case cases[] = {{0, "--------"},   {1, "X-------"},   {5, "X-X-----"},
                        {128, "-------X"}, {255, "XXXXXXXX"}, {0x81, "X------X"}};
  for (const Case& c : cases) EXPECT_EQ(texts::FormatFlags(c.flags), c.picture) << int{c.flags};
}

TEST(DefaultTexts, BuiltInTextsAndGaps) {
  // The texts are compared exactly, with their trailing and inner blanks.
  EXPECT_EQ(texts::DefaultText(1), "Y Yes");
  EXPECT_EQ(texts::DefaultText(68), "YN= Continue? [Yes/no/=]");
  EXPECT_EQ(texts::DefaultText(117), "ON ");
  EXPECT_EQ(texts::DefaultText(169), "Name                         Line   BaudRate   Status     Location");
  EXPECT_EQ(texts::DefaultText(274), "Delete ending   at line #");
  EXPECT_EQ(texts::DefaultText(283), "Begin your message now. Words are wrapped automaticaly.");
  EXPECT_EQ(texts::DefaultText(384), "Jan");
  EXPECT_EQ(texts::DefaultText(395), "Dec");
  EXPECT_EQ(texts::DefaultText(653), "Female");
  // 383 and 396 lie directly around the month names, and 0 and 65535 are the ends of the number
  // range. A number without a text gives an empty string, not an error.
  for (std::uint16_t none : {0, 3, 36, 70, 383, 396, 654, 65535}) EXPECT_EQ(texts::DefaultText(none), "") << none;
}

}  // namespace
}  // namespace tolven::bbsfiles
