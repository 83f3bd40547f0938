// The caller's language: its name, its text file (.RAL), open for the door run, and the
// number of texts in it.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::texts {

struct LanguageState {
  util::PString<20> LanguageName;
  util::PString<60> RalFile;
  util::PString<60> TextDir;
  std::uint16_t TextCount = 0;  // 0 when no text file is open
  platform::dos::File TextFile;
};
extern util::ModuleState<LanguageState> Language;

}  // namespace tolven::texts
