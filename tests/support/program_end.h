// The exit code of a program end made inside a test.
#pragma once

#include <functional>

#include "platform/dos/halt.h"

namespace tolven::test_support {

// The exit code of the program end that `body` makes, or -1 when it returns normally.
inline int ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::ProgramEnd& end) {
    return end.exitCode;
  }
  return -1;
}

}  // namespace tolven::test_support
