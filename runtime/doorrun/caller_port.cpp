#include "runtime/doorrun/caller_port.h"

#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"

namespace tolven::doorrun {

void OpenCallerPort() {
  if (serial::OpenPort()) return;
  output::WriteLn("Unable to initialize fossil driver!!");
  output::Write("\a\a\a");
  bbsfiles::ReportProblem("Unable to initialize fossil driver: " + serial::OpenPortFailure());
  platform::Halt(platform::kStartFailedExitCode);
}

}  // namespace tolven::doorrun
