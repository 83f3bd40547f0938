// A line typed by the caller (or the sysop), with a length limit, a set of allowed characters
// and an optional mask for secrets.
#pragma once

#include <cstddef>
#include <string_view>

#include "util/pstring.h"

namespace tolven::kit {

struct LineRules {
  std::size_t maxLength = 80;     // characters at most (255 at most)
  std::string_view allowed = {};  // the characters accepted; empty: every printable one
  char mask = 0;                  // shown in place of each character typed, when set
};

// Reads one line: printable keys within the rules are echoed (or masked), backspace takes the
// last one back, Enter ends the line (echoed as a line end); the line without its end.
util::Text InputLine(const LineRules& rules = {});

}  // namespace tolven::kit
