// The caller's language texts: LANGUAGE.RA picks the text file (.RAL), which stays open for
// the door run; GetText returns a text with its colour as an inline colour code.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/texts/language_state.h"
#include "util/pstring.h"

namespace tolven::texts {

// Language text n of the caller's language, with its colour code.
util::Text GetText(std::uint16_t n);
// A text as GetText gives it, with its colour code ("`A14:") taken out from where GetText puts
// it: in front, or after the first space (a text marked with byte 255). colourCode is empty
// when the text has none there.
struct ColouredText {
  std::string_view colourCode;
  util::Text text;
};
// A language text split into its colour code and its text.
ColouredText SplitColourCode(std::string_view text);
// Closes the caller's language file.
void CloseLanguage();

}  // namespace tolven::texts
