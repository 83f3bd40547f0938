// The caller's keys as the door reads them: through the serial line of the open port, polling
// as a waiting door does.
#pragma once

#include <cstddef>
#include <string>

namespace tolven::test_support {

// Up to `count` keys that arrive within about two seconds.
std::string ReadKeys(std::size_t count);

}  // namespace tolven::test_support
