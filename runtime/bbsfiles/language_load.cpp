// The caller's language at start-up: the entry of LANGUAGE.RA that the caller's record names,
// then language 1, then ENGLISH.RAL; with none of them the door runs on its built-in texts.
#include "runtime/bbsfiles/language_load.h"

#include <array>
#include <optional>

#include "platform/console/clock.h"
#include "platform/dos/dos.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/output/device.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/texts/language_state.h"
#include "util/text.h"

namespace tolven::bbsfiles {
namespace {

namespace dos = platform::dos;
using state::Drop;
using state::UserRecord;

constexpr std::string_view kNoTextFileWarning = "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

// Writes into the user record held in the drop data, the same field CallerLanguage reads back, so
// a change here is seen by each later lookup.
void SetCallerLanguage(std::uint8_t k) { Drop.exitInfo.User().set(UserRecord::language, k); }

// Fills the shared language state from entry `k` and then proves that the text file opens. The
// three fields are set before that proof, so after a false they still hold the failed entry until
// a later attempt or the fallback overwrites them.
bool TryLanguage(std::uint8_t k) {
  const std::optional<state::LanguageEntry> entry = FindLanguageEntry(k);
  if (!entry) return false;
  texts::Language.LanguageName = entry->get(state::LanguageEntry::languageName);
  texts::Language.RalFile = entry->get(state::LanguageEntry::ralFile);
  texts::Language.TextDir = entry->get(state::LanguageEntry::languageTextPath);

  // A trial open only: the file is closed again at once, and LoadLanguage opens it for the run
  // once a choice has been made.
  dos::File ral;
  if (ral.Open(texts::Language.RalFile, dos::kReadDenyWrite, 1) != dos::Error::Ok) return false;
  static_cast<void>(ral.Close());
  return true;
}

// A board without RA files that keeps no language texts at all runs on the built-in texts as
// its default, not as a fallback: there is nothing to warn of, log or wait for.
bool BoardWithoutTexts() {
  if (state::Door.BbsState != state::BbsKind::Board) return false;
  const std::array<util::Text, 2> paths = LanguageListPaths();
  // One hit is enough to count as keeping texts: either language list, or the fallback file alone.
  return !dos::FindFirst(paths[0]) && !dos::FindFirst(paths[1]) && !dos::FindFirst(kFallbackRalFile);
}

}  // namespace

std::array<util::Text, 2> LanguageListPaths() {
  return {util::Concat(state::Door.StartDir, "Language.Ra"), util::Concat(state::Config.BbsSystemDir, "Language.Ra")};
}

std::optional<state::LanguageEntry> FindLanguageEntry(std::uint8_t k) {
  dos::File list;
  const auto opens = [&list](const util::Text& path) {
    return list.Open(path, dos::kReadDenyWrite, state::LanguageEntry::kSize) == dos::Error::Ok;
  };
  const std::array<util::Text, 2> paths = LanguageListPaths();
  // The second path is tried only when the first does not open. A list in the start directory
  // therefore hides the one in the system directory, even when it is too short to hold entry `k`.
  if (!opens(paths[0]) && !opens(paths[1])) return std::nullopt;
  const dos::Result<std::uint32_t> entries = list.Size();
  // The file is opened with the entry size as its record size, so Size counts entries: with 3
  // entries, `k` = 4 gives nothing.
  if (!entries.Ok() || k > entries.value) return std::nullopt;

  state::LanguageEntry entry;
  // Entries count from 1 but records from 0, so entry 1 is read at record 0.
  if (list.Seek(k - 1u) != dos::Error::Ok) return std::nullopt;
  if (const dos::Result<std::size_t> read = list.Read(entry.data(), 1); !read.Ok() || read.value != 1)
    return std::nullopt;
  static_cast<void>(list.Close());
  return entry;
}

std::uint8_t CallerLanguage() { return Drop.exitInfo.User().get(UserRecord::language); }

void LoadLanguage() {
  if (BoardWithoutTexts()) {
    SetCallerLanguage(0);
    texts::Language.LanguageName = "Default";
    return;
  }
  // A caller without a language number gets 1 in the record itself, so the choice lasts beyond
  // this function.
  if (CallerLanguage() == 0) SetCallerLanguage(1);
  if (!TryLanguage(CallerLanguage())) {
    output::WriteLn("Unable to use requested .RAL file. Trying language 1.");
    platform::Sleep(1000);
    if (!TryLanguage(1)) {
      output::WriteLn(util::Concat("Unable to use language 1. Trying ", kFallbackRalFile));
      // The fallback file belongs to no list entry, so the number goes back to 0 and the name to
      // "Default", as on a board without texts.
      SetCallerLanguage(0);
      texts::Language.LanguageName = "Default";
      texts::Language.RalFile = util::Trim(kFallbackRalFile);
      dos::File ral;
      if (texts::Language.RalFile.empty() ||
          ral.Open(texts::Language.RalFile, dos::kReadDenyWrite, 128) != dos::Error::Ok) {
        output::WriteLn(kNoTextFileWarning);
        platform::Sleep(1000);
        WriteLog(kNoTextFileWarning);
        // Leaves before the text file is opened and its count read, so neither is touched.
        return;
      }
      static_cast<void>(ral.Close());
    }
  }

  // Each path that arrives here has passed a trial open, so a failure now is treated as a run
  // error, not as a reason to fall back further.
  dos::OrRunError(texts::Language.TextFile.Open(texts::Language.RalFile, dos::kReadDenyWrite, 1));
  std::array<std::uint8_t, 2> count{};
  if (dos::OrRunError(texts::Language.TextFile.ReadBytes(count.data(), 2)) != 2)
    dos::RunError(dos::Error::DiskReadError);
  // The file starts with its text count, low byte first: bytes 0x2C 0x01 give 0x2C + 0x100 = 300.
  texts::Language.TextCount = static_cast<std::uint16_t>(count[0] | (count[1] << 8));
}

}  // namespace tolven::bbsfiles
