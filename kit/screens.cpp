/*
 * Passes an art file's name and display options to the board's file display, with row counting
 * always on.
 */
#include "kit/screens.h"

#include "runtime/bbsfiles/text_display.h"

namespace tolven::kit {

std::uint8_t ShowArt(std::string_view name, const ArtOptions& options) {
  return bbsfiles::DisplayFile(name, options.stopKeys, options.paging ? 1 : 0,
                               {.screenRows = true, .inlineCodes = options.inlineCodes});
}

}  // namespace tolven::kit
