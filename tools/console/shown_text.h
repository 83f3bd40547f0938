// Text from a door or its caller as this terminal may show it: every byte a glyph of code
// page 437, as the attached screen shows it (UTF-8, or ASCII look-alikes in another locale),
// so no byte reaches the terminal as a control character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolven::console {

// `width` glyphs, cut or padded with blanks; 0 leaves the length as it is.
std::string ShownText(std::string_view cp437, bool utf8, std::size_t width = 0);

}  // namespace tolven::console
