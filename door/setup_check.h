// tolven --check: everything a start in the current directory would use, resolved as the
// start resolves it and printed with its DOS path and the Linux path it stands for, with a
// problem line for each thing that is missing, unreadable or unwritable. No file is changed.
#pragma once

#include <cstdio>

namespace tolven::door {

// Writes the report to `out`; 0 when the door could run, 1 when a problem stops it.
int CheckSetup(std::FILE* out);

}  // namespace tolven::door
