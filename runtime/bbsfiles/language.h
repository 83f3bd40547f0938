// The caller's language texts: LANGUAGE.RA picks the text file (.RAL), which stays open for
// the door run; GetText returns a text with its colour as an inline colour code.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos.h"
#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::bbsfiles {

struct LanguageState {
  util::PString<20> LanguageName;
  util::PString<60> RalFile;
  util::PString<60> TextDir;
  std::uint16_t TextCount = 0;  // 0 when no text file is open
  platform::dos::File TextFile;
};
extern util::ModuleState<LanguageState> Language;

void LoadLanguage();
util::Text GetText(std::uint16_t n);
// A text as GetText gives it, split after the colour code in front of it ("`A14:");
// colourCode is empty when the text has none there.
struct ColouredText {
  std::string_view colourCode, text;
};
ColouredText SplitColourCode(std::string_view text);
void CloseLanguage();

}  // namespace tolven::bbsfiles
