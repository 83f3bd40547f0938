// Choosing and opening the caller's language text file at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/state/bbs_records.h"
#include "util/pstring.h"

namespace tolven::bbsfiles {

// The text file of the last resort, in the start directory.
inline constexpr std::string_view kFallbackRalFile = "ENGLISH.RAL";

// Opens the .RAL file of the caller's language (LANGUAGE.RA), else of language 1, else
// ENGLISH.RAL, saying on the screen what it falls back to; with none the texts are the
// built-in ones and the log says so.
void LoadLanguage();

// The caller's language number in the drop file (0 before LoadLanguage has made it 1).
std::uint8_t CallerLanguage();
// Where the start looks for LANGUAGE.RA: the start directory, then the system directory.
std::array<util::Text, 2> LanguageListPaths();
// Entry `k` (from 1) of LANGUAGE.RA, when the file opens and holds it.
std::optional<state::LanguageEntry> FindLanguageEntry(std::uint8_t k);

}  // namespace tolven::bbsfiles
