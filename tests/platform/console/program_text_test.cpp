// A program's terminal output written on the local screen as plain text.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console.h"
#include "platform/console/program_terminal.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

std::string Row(int y) {
  std::string row;
  for (int x = 1; x <= kScreenColumns; ++x) row += static_cast<char>(CellAt(x, y).ch);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(ProgramText, EscapeSequencesArePassedOverAndTextGoesToTheScreen) {
  util::ResetModuleStates();
  PlainTextWriter writer;
  // A coloured prompt, a window title, a cursor move, UTF-8 box and accent, a tab, a
  // backspace; split in the middle of a sequence and of a character.
  const std::string output =
      "\x1b]0;title\x07\x1b[1;32mroot\x1b[0m:\xE2\x94\x80\xC3"
      "\xA9\r\n\x1b[2Ka\tb\bc\x1b(Bd\x1bP+q\x1b\\e";
  writer.Write(output.substr(0, 20));
  writer.Write(output.substr(20));
  EXPECT_EQ(Row(1), "root:\xC4\x82");
  EXPECT_EQ(Row(2), "a       cde");
  util::ResetModuleStates();
}

}  // namespace
}  // namespace tolven::platform
