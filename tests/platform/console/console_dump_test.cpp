/*
 * Paints a few known cells and checks both dumps of the screen: its characters as UTF-8 and its
 * attributes as two hex digits a cell, one line for each of the 25 rows. The expected strings are
 * built by hand from the cells SetUp paints, so the two must change together. Each test writes
 * into a directory named after the process, which TearDown removes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/console/console.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

class ScreenDump : public ::testing::Test {
 protected:
  void SetUp() override {
    util::ResetModuleStates();
    dir_ = std::filesystem::temp_directory_path() / ("console_dump_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // A small known screen: "Hi" in white on blue, byte 0 after it, a line-drawing character
    // in the last column of the first row and a corner at the start of the last.
    PutCell(1, 1, {'H', 0x1F});
    PutCell(2, 1, {'i', 0x1F});
    PutCell(3, 1, {0x00, 0x07});
    PutCell(80, 1, {0xC4, 0x4E});
    PutCell(1, 25, {0xDA, 0x8A});
  }
  void TearDown() override {
    unsetenv("DOOR_SCREEN_DUMP");
    std::filesystem::remove_all(dir_);
    util::ResetModuleStates();
  }

  static std::string ExpectedText() {
    // 2 + 77 + 1 cells make 80 columns; the 77 blanks include the byte 0 in column 3. The line
    // character takes three bytes in UTF-8.
    std::string text = "Hi" + std::string(77, ' ') + "\xE2\x94\x80\n";
    for (int row = 2; row <= 24; ++row) text += std::string(80, ' ') + "\n";
    return text + "\xE2\x94\x8C" + std::string(79, ' ') + "\n";
  }
  static std::string ExpectedAttributes() {
    std::string attrs = "1F1F";
    // Column 3 was painted with 07, the attribute of an untouched cell, so it joins the run.
    for (int x = 3; x <= 79; ++x) attrs += "07";
    attrs += "4E\n";
    for (int row = 2; row <= 24; ++row) {
      for (int x = 1; x <= 80; ++x) attrs += "07";
      attrs += "\n";
    }
    attrs += "8A";
    for (int x = 2; x <= 80; ++x) attrs += "07";
    return attrs + "\n";
  }

  std::filesystem::path dir_;
};

TEST_F(ScreenDump, FilesHoldTheScreenByteForByte) {
  const std::string path = (dir_ / "screen.txt").string();
  DumpScreen(path);
  EXPECT_EQ(ReadFile(path), ExpectedText());
  EXPECT_EQ(ReadFile(path + ".attr"), ExpectedAttributes());
  EXPECT_EQ(ScreenText(), ExpectedText());
  EXPECT_EQ(ScreenAttributes(), ExpectedAttributes());
}

TEST_F(ScreenDump, WrittenOnlyWhenAsked) {
  const std::string path = (dir_ / "asked.txt").string();
  // The variable is not set yet, so nothing may be written; TearDown unsets it again for the tests
  // that follow.
  DumpScreenIfAsked();
  EXPECT_FALSE(std::filesystem::exists(path));
  setenv("DOOR_SCREEN_DUMP", path.c_str(), 1);
  DumpScreenIfAsked();
  EXPECT_EQ(ReadFile(path), ExpectedText());
}

TEST_F(ScreenDump, AnUnwritablePlaceIsReportedNotFatal) {
  ::testing::internal::CaptureStderr();
  // The directory "missing" is not created, so the file cannot be opened; the call must return and
  // leave a message on standard error.
  DumpScreen((dir_ / "missing" / "screen.txt").string());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("screen dump"), std::string::npos);
}

}  // namespace
}  // namespace tolven::platform
