/*
 * Fills a scratch board through the fixture's writers, then puts the door program in it.
 */
#include "tests/support/list_board.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tolven::test_support {

void InstallListDoor(BbsFixture& bbs) {
  bbs.WriteConfig();
  bbs.WriteModem();
  bbs.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "Yes"}});
  bbs.WriteLanguage({{.name = "English", .ralFile = bbs.DosPath("ENGLISH.RAL")}});
  bbs.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
  bbs.WriteExitInfo([](ExitInfo& e) { e.set(ExitInfo::baud, std::uint16_t{19200}); });
  bbs.WriteDorInfo(1);
  // copy_file without options throws when the target exists, so a board can take this only once.
  std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", bbs.Path("tolven"));
}

}  // namespace tolven::test_support
