// The caller's language texts: LANGUAGE.RA picks the text file (.RAL), which stays open for
// the door run; GetText returns a text with its colour as an inline colour code.
#pragma once

#include <cstdint>

#include "platform/dos/dos.h"
#include "util/pstring.h"

namespace tolven::bbsfiles {

struct LanguageState {
  util::PString<20> LanguageName;
  util::PString<60> RalFile;
  util::PString<60> TextDir;
  std::uint16_t TextCount = 0;  // 0 when no text file is open
  platform::dos::File TextFile;
};
extern LanguageState Language;

void LoadLanguage();
util::Text GetText(std::uint16_t n);
void CloseLanguage();

}  // namespace tolven::bbsfiles
