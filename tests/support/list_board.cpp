/*
 * Prepares a board directory for whole-program runs, either from the fixture's writers or from the
 * sample board, whose local call is patched into a COM1 call.
 */
#include "tests/support/list_board.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/lib/sample_bbs.h"

namespace tolven::test_support {

void InstallListDoor(BbsFixture& bbs) {
  bbs.WriteConfig();
  bbs.WriteModem();
  bbs.WriteRal("ENGLISH.RAL", std::vector<LanguageText>{{0, "Yes"}});
  bbs.WriteLanguage({{.name = "English", .ralFile = bbs.DosPath("ENGLISH.RAL")}});
  bbs.WriteUserOn({{.line = 1, .name = std::string(BbsFixture::kCallerName)}});
  bbs.WriteExitInfo([](ExitInfo& e) { e.set(ExitInfo::baud, std::uint16_t{19200}); });
  bbs.WriteDorInfo(1);
  std::filesystem::copy_file(TOLVEN_BINARY_DIR "/tolven", bbs.Path("tolven"));
}

void InstallSampleBoard(const std::string& dir) {
  namespace fs = std::filesystem;
  const fs::path bbs = dir;
  tools::WriteSampleBbs(dir);
  fs::copy_file(fs::path(TOLVEN_BINARY_DIR) / "tolven", bbs / "tolven");
  std::fstream drop(bbs / "EXITINFO.BBS", std::ios::in | std::ios::out | std::ios::binary);
  drop.seekp(0);
  // The speed is a low-byte-first word at the file's start: 0x4B00 is 75 * 256 = 19200. Opening
  // for both reading and writing keeps the rest of the file.
  drop.put('\x00').put('\x4b');
  std::ifstream in(bbs / "DORINFO1.DEF", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same file is truncated and rewritten below.
  in.close();
  if (const std::size_t at = text.find("COM0\r\n"); at != std::string::npos) text.replace(at, 6, "COM1\r\n");
  std::ofstream(bbs / "DORINFO1.DEF", std::ios::binary | std::ios::trunc) << text;
}

}  // namespace tolven::test_support
