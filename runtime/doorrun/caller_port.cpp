#include "runtime/doorrun/caller_port.h"

#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"

namespace tolven::doorrun {

void OpenCallerPort() {
  if (serial::OpenPort()) return;
  // A stop while the link waited for its caller (Ctrl-C, SIGTERM, a hang-up) is no failure of
  // the link: the door ends as that signal ends it.
  if (platform::EndRequested()) {
    bbsfiles::WriteLog("Stopped while waiting for a caller.");
    input::ServicePendingSignal();
    platform::Halt(0);
  }
  output::WriteLn("Unable to initialize fossil driver!!");
  output::Write("\a\a\a");
  bbsfiles::ReportProblem("Unable to initialize fossil driver: " + serial::OpenPortFailure());
  platform::Halt(platform::kStartFailedExitCode);
}

}  // namespace tolven::doorrun
