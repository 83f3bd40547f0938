/*
 * Takes one waiting key or waits briefly on each pass; both draw on the same 200 passes, so fewer
 * than `count` keys may return.
 */
#include "tests/support/caller_keys.h"

#include "platform/console/wait_sources.h"
#include "runtime/serial/port.h"

namespace tolven::test_support {

std::string ReadKeys(std::size_t count) {
  std::string keys;
  for (int polls = 0; keys.size() < count && polls < 200; ++polls) {
    if (serial::CharReady()) {
      keys.push_back(static_cast<char>(serial::ReadChar()));
    } else {
      platform::WaitOnSources(10000);
    }
  }
  return keys;
}

}  // namespace tolven::test_support
