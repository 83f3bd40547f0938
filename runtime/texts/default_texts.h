// The built-in English texts that stand in for language texts the language file lacks.
#pragma once

#include <cstdint>
#include <string_view>

namespace tolven::texts {

// The built-in text of number n; empty when there is none.
std::string_view DefaultText(std::uint16_t n);

}  // namespace tolven::texts
