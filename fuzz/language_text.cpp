// Language texts: the input is the caller's .RAL file, loaded through LANGUAGE.RA as at door
// start and then asked for its texts: the first ones, the last, the one past the end, and two
// numbers taken from the input's own last bytes (so stored starts that point anywhere, also
// past the end of the file or backwards, are read).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/harness.h"
#include "runtime/bbsfiles/language_load.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/output/device.h"
#include "runtime/state/bbs_records.h"
#include "runtime/texts/default_texts.h"
#include "runtime/texts/language.h"

namespace {

using namespace tolven;

void Check(bool holds) {
  if (!holds) std::abort();
}

void WriteLanguageList(const fuzz::ScratchDir& scratch) {
  state::LanguageEntry entry;
  entry.set(state::LanguageEntry::languageName, "Fuzzish");
  entry.set(state::LanguageEntry::ralFile, scratch.DosPath("FUZZ.RAL"));
  entry.set(state::LanguageEntry::languageTextPath, scratch.Dos());
  scratch.Write("LANGUAGE.RA",
                std::string_view(reinterpret_cast<const char*>(entry.data()), state::LanguageEntry::kSize));
}

void AskFor(std::uint16_t n) {
  const util::Text text = texts::GetText(n);
  // Past the texts of the file only the built-in defaults answer.
  if (n == 0 || n > texts::Language.TextCount) Check(text == texts::DefaultText(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  static const bool listWritten = (WriteLanguageList(scratch), true);
  (void)listWritten;

  ResetRuntimeState();
  platform::FakeClock clock;
  platform::SetClock(&clock);
  scratch.Write("FUZZ.RAL", std::string_view(reinterpret_cast<const char*>(data), size));
  state::Door.StartDir = scratch.Dos();
  state::Door.ProgramDir = scratch.Dos();
  state::Drop.exitInfo.User().set(state::UserRecord::language, std::uint8_t{1});
  // Start-up messages go to the local screen only.
  output::InstallOutputDevice();

  // A file too short for its count is a read error at loading; anything else loads.
  const bool loaded = fuzz::RunUntilEnd([] { bbsfiles::LoadLanguage(); });
  Check(loaded == (size >= 2));
  if (loaded) {
    const std::uint16_t count = texts::Language.TextCount;
    for (std::uint16_t n = 0; n <= 40 && n <= count; ++n) AskFor(n);
    AskFor(count);
    AskFor(static_cast<std::uint16_t>(count + 1));
    if (size >= 4) {
      AskFor(static_cast<std::uint16_t>(data[size - 1] | (data[size - 2] << 8)));
      AskFor(static_cast<std::uint16_t>(data[size - 3] | (data[size - 4] << 8)));
    }
    texts::CloseLanguage();
  }
  ResetRuntimeState();
  return 0;
}
