// Temporary placeholders for the port drivers, so that everything links while they are
// being built. Each one aborts with a message.
#include <cstdio>
#include <cstdlib>

#include "platform/port_driver.h"

namespace tolven::platform {
namespace {
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

std::unique_ptr<PortDriver> MakePortDriver(std::uint16_t) { NotYetBuilt("platform::MakePortDriver"); }
std::string LastPortSetupError() { NotYetBuilt("platform::LastPortSetupError"); }

}  // namespace tolven::platform
