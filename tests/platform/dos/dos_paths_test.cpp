#include <gtest/gtest.h>

#include <map>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;
using test_support::ScopedCwd;
using test_support::ScopedEnv;

EnvLookup TableEnv(std::map<std::string, std::string> table) {
  return [table = std::move(table)](std::string_view name) -> std::optional<std::string> {
    const auto found = table.find(std::string(name));
    if (found == table.end()) return std::nullopt;
    return found->second;
  };
}

// A BBS tree: C: is the BBS directory, D: the node directory inside it.
class DosPathsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("bbs/RA");
    dir_.MakeDir("bbs/Node1");
    dir_.Put("bbs/RA/CONFIG.RA", "x");
    dir_.Put("bbs/RA/readme", "x");
    dir_.Put("bbs/RA/ODD ", "x");
    dir_.Put("bbs/RA/Both.Txt", "x");
    dir_.Put("bbs/RA/BOTH.TXT", "x");
    dir_.Put("bbs/RA/pair.TXT", "x");
    dir_.Put("bbs/RA/Pair.txt", "x");
    dir_.MakeDir("bbs/Odd ");
    dir_.Put("bbs/Odd /CONFIG.RA", "x");
    env_ = TableEnv({{"DOOR_DRIVE_C", dir_.Linux("bbs")}, {"DOOR_DRIVE_D", dir_.Linux("bbs/Node1")}});
  }

  DosTestDir dir_;
  EnvLookup env_;
};

TEST_F(DosPathsTest, TranslatesDosPathsToLinuxPaths) {
  struct Case {
    std::string dosPath;
    std::string currentDir;  // inside the scratch directory
    std::optional<std::string> expected;
  };
  const std::string zRoot = "Z:" + dir_.Linux();  // the scratch directory seen through Z:
  // clang-format off
  const std::vector<Case> cases = {
      {zRoot + "\\bbs\\RA\\CONFIG.RA", "", "bbs/RA/CONFIG.RA"},
      {"C:\\RA\\CONFIG.RA", "", "bbs/RA/CONFIG.RA"},
      {"c:/ra/Config.Ra", "", "bbs/RA/CONFIG.RA"},
      {"C:\\RA\\README", "", "bbs/RA/readme"},
      // Several spellings differ only in case: the exact one, else the first in byte order.
      {"C:\\RA\\Both.Txt", "", "bbs/RA/Both.Txt"},
      {"C:\\RA\\both.txt", "", "bbs/RA/BOTH.TXT"},
      {"C:\\RA\\PAIR.txt", "", "bbs/RA/Pair.txt"},
      // Through the current directory, spelt as the kernel names it or otherwise.
      {zRoot + "\\bbs\\RA\\config.ra", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {zRoot + "\\BBS\\ra\\config.ra", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {zRoot + "\\bbs\\RA\\CONFIG.RA\\X", "bbs/RA", std::nullopt},
      {zRoot + "\\bbs\\MISSING\\CONFIG.RA", "bbs/RA", std::nullopt},
      {"C:\\RA\\NewFile.Txt", "", "bbs/RA/NewFile.Txt"},
      {"C:\\..\\..\\RA\\.\\CONFIG.RA", "", "bbs/RA/CONFIG.RA"},
      {"D:\\EXITINFO.BBS", "", "bbs/Node1/EXITINFO.BBS"},
      {"C:\\", "", "bbs"},
      {"config.ra", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {"..\\ra\\config.ra", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {"..\\RA\\CONFIG.RA", "bbs/Node1", std::nullopt},  // D:'s root is the node directory
      {"\\RA\\CONFIG.RA", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {"C:config.ra", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {"C:\\MISSING\\CONFIG.RA", "", std::nullopt},
      {"C:\\RA\\CONFIG.RA\\X", "", std::nullopt},
      {"Q:\\CONFIG.RA", "", std::nullopt},
      {"", "", std::nullopt},
      // Trailing blanks of a name component are not part of it, as in DOS.
      {"C:\\RA   \\CONFIG.RA   ", "", "bbs/RA/CONFIG.RA"},
      {"config.ra ", "bbs/RA", "bbs/RA/CONFIG.RA"},
      {"C:\\RA\\NewFile.Txt  ", "", "bbs/RA/NewFile.Txt"},
      {"C:\\RA\\ODD ", "", "bbs/RA/ODD"},  // a Linux name that ends in a blank has no DOS form
      {"CONFIG.RA", "bbs/Odd ", "bbs/Odd /CONFIG.RA"},  // the current directory keeps its own name
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string cwd = c.currentDir.empty() ? dir_.Linux() : dir_.Linux(c.currentDir);
    const std::optional<std::string> expected = c.expected ? std::optional(dir_.Linux(*c.expected)) : std::nullopt;
    EXPECT_EQ(ToLinuxPath(c.dosPath, env_, cwd), expected) << c.dosPath << " in " << c.currentDir;
  }
}

TEST(DosPaths, ShowsLinuxPathsOnTheirDrive) {
  const EnvLookup env =
      TableEnv({{"DOOR_DRIVE_C", "/srv/bbs/"}, {"DOOR_DRIVE_D", "/srv/bbs/node1"}, {"DOOR_DRIVE_E", ""}});
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/srv/bbs/RA/CONFIG.RA", "C:\\RA\\CONFIG.RA"},
      {"/srv/bbs", "C:\\"},
      {"/srv/bbs/node1/EXITINFO.BBS", "D:\\EXITINFO.BBS"},  // the longest root wins
      {"/srv/bbs/node10", "C:\\node10"},
      {"/srv/bbsx/file", "Z:\\srv\\bbsx\\file"},
      {"/home/sysop/./door/../door/", "Z:\\home\\sysop\\door"},
      {"/", "Z:\\"},
  };
  // clang-format on
  for (const auto& [linuxPath, dosPath] : cases) {
    EXPECT_EQ(ToDosPath(linuxPath, env), dosPath) << linuxPath;
  }

  // The longest root wins also when its drive letter comes first.
  const EnvLookup reversed = TableEnv({{"DOOR_DRIVE_C", "/srv/bbs/node1"}, {"DOOR_DRIVE_D", "/srv/bbs"}});
  EXPECT_EQ(ToDosPath("/srv/bbs/node1/EXITINFO.BBS", reversed), "C:\\EXITINFO.BBS");
  EXPECT_EQ(ToDosPath("/srv/bbs/RA", reversed), "D:\\RA");
}

TEST_F(DosPathsTest, CurrentDirectoryAndExpansionInDosForm) {
  ScopedEnv driveC("DOOR_DRIVE_C", dir_.Linux("bbs"));
  ScopedCwd cwd(dir_.Linux("bbs/Node1"));
  EXPECT_EQ(CurrentDir(), "C:\\Node1");

  ASSERT_EQ(ChangeDir("c:\\ra"), Error::Ok);
  EXPECT_EQ(CurrentDir(), "C:\\RA");
  EXPECT_EQ(ExpandPath("exitinfo.bbs"), "C:\\RA\\exitinfo.bbs");
  EXPECT_EQ(ExpandPath("..\\Node1\\.\\X"), "C:\\Node1\\X");
  EXPECT_EQ(ExpandPath("c:\\a\\b\\..\\c"), "C:\\a\\c");
  EXPECT_EQ(ExpandPath("SUB\\"), "C:\\RA\\SUB\\");
  EXPECT_EQ(ExpandPath("d:file"), "D:\\file");
  EXPECT_EQ(ExpandPath("sub  \\exitinfo.bbs  "), "C:\\RA\\sub\\exitinfo.bbs");

  EXPECT_EQ(ChangeDir("C:\\NOWHERE"), Error::PathNotFound);
  EXPECT_EQ(ChangeDir("C:\\RA\\CONFIG.RA"), Error::PathNotFound);
  EXPECT_EQ(ChangeDir("Q:\\"), Error::InvalidDrive);
  EXPECT_EQ(CurrentDir(), "C:\\RA");

  ASSERT_EQ(ChangeDir("C:\\"), Error::Ok);
  EXPECT_EQ(CurrentDir(), "C:\\");
}

TEST_F(DosPathsTest, UnmappedDriveFailsLikeAMissingPath) {
  File file;
  EXPECT_EQ(file.Open("Q:\\CONFIG.RA", kReadDenyWrite, 1), Error::PathNotFound);
  EXPECT_FALSE(file.IsOpen());
  TextFile text;
  EXPECT_EQ(text.Create("Q:\\NEW.TXT"), Error::PathNotFound);
  EXPECT_FALSE(FindFirst("Q:\\"));
}

}  // namespace
}  // namespace tolven::platform::dos
