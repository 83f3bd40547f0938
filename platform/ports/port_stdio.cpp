#include "platform/ports/port_stdio.h"

#include <unistd.h>

#include "platform/ports/port_fd.h"

namespace tolven::platform::port {
namespace {

// Standard input and output belong to the process, not to the link: they are never closed,
// and an external program finds the caller where the door found it.
class StdioLink final : public DescriptorLink {
 public:
  explicit StdioLink(std::string link) : DescriptorLink(std::move(link)) { Attach(STDIN_FILENO, STDOUT_FILENO, false); }
  std::string InheritedLink() const override { return "stdio"; }
};

}  // namespace

std::unique_ptr<PortDriver> MakeStdioLink(std::string link) { return std::make_unique<StdioLink>(std::move(link)); }

}  // namespace tolven::platform::port
