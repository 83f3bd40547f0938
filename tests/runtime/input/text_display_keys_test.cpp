// The paged text display together with the input floor: the more-prompt's answer is read from
// the door's own key buffers and leaves nothing in them.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/bbsfiles/text_display.h"
#include "runtime/input/keys.h"
#include "runtime/state/drop_state.h"
#include "runtime/texts/language_state.h"
#include "tests/runtime/bbsfiles/display_text.h"
#include "tests/runtime/input/door_run.h"

namespace tolven::bbsfiles {
namespace {

using state::Drop;
using state::UserRecord;

using test_support::Count;
using test_support::Lines;

// A plain caller shown a text of 60 lines on a screen of 24.
class PagedDisplayTest : public ::testing::Test {
 protected:
  PagedDisplayTest() {
    Drop.AnsiMode = false;
    Drop.AvatarMode = false;
    door_.bbs.MakeDir("LANG");
    texts::Language.TextDir = std::string_view(door_.bbs.DosPath("LANG"));
    Drop.exitInfo.User().set(UserRecord::screenLength, std::uint16_t{24});
    door_.bbs.WriteText("LANG/LONG.ASC", Lines(1, 60));
  }
  std::uint8_t ShowPaged(std::string_view keys) {
    caller_.Script(keys);
    caller_.output.clear();
    return DisplayFile("LONG", "", 1);
  }
  static constexpr std::string_view kPrompt = "Continue? [Yes/no/=]";

  test_support::FakePort caller_;
  test_support::DoorRun door_{test_support::Call::Remote, &caller_};
};

TEST_F(PagedDisplayTest, AnswersOfTheMorePrompt) {
  EXPECT_EQ(ShowPaged("x="), 0);
  EXPECT_EQ(Count(caller_.output, kPrompt), 1);
  EXPECT_NE(caller_.output.find(Lines(24, 60)), std::string::npos);

  EXPECT_EQ(ShowPaged("n"), 2);
  EXPECT_EQ(Count(caller_.output, kPrompt), 1);
  EXPECT_EQ(caller_.output.find("line 24"), std::string::npos);
  EXPECT_FALSE(Display.DisplayActive);
  EXPECT_TRUE(input::Keys.RemoteKeyBuffer.empty());
}

}  // namespace
}  // namespace tolven::bbsfiles
