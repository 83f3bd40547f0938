/*
 * Sorts errno values into the few outcomes the port drivers act on, and keeps the text that says
 * why a link could not be set up. That text is one module-wide value: each failure replaces the
 * one before, and it stays until then or until ClearPortSetupError.
 */
#include "platform/ports/port_link.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/dos/system_calls.h"
#include "platform/ports/port_driver.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace port {
namespace {
struct SetupState {
  std::string error;
};
util::ModuleState<SetupState> Setup;
}  // namespace

IoFailure ClassifyErrno(int error) {
  switch (error) {
    case EINTR: return IoFailure::Interrupted;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ENOBUFS: return IoFailure::WouldBlock;
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case EIO:  // a terminal whose other side has gone
    case ENXIO: return IoFailure::LinkLost;
    // Whatever is not listed ends up Fatal, EBADF for one, so an errno that only means a lost peer
    // must be added above.
    default: return IoFailure::Fatal;
  }
}

std::string ErrnoText(int error) { return std::strerror(error); }

void SetPortSetupError(std::string_view link, std::string_view why) {
  Setup.error.assign(link);
  Setup.error += ": ";
  Setup.error += why;
}

void ClearPortSetupError() { Setup.error.clear(); }

namespace {

// The driver of a link that cannot be set up: Initialize fails, everything else is empty.
class FailedLink final : public InertLink {
 public:
  FailedLink(std::string link, std::string why) : InertLink(0), link_(std::move(link)), why_(std::move(why)) {}
  // The driver holds the reason and records it at each Initialize, so it is there again even after
  // building another port's driver has cleared the shared text.
  std::uint16_t Initialize() override {
    SetPortSetupError(link_, why_);
    return 0;
  }

 private:
  std::string link_, why_;
};

}  // namespace

std::unique_ptr<PortDriver> MakeFailedLink(std::string link, std::string why) {
  return std::make_unique<FailedLink>(std::move(link), std::move(why));
}

}  // namespace port

std::string LastPortSetupError() { return port::Setup.error; }

}  // namespace tolven::platform
