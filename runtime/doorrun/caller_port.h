// The caller's port as the door run opens it, at start-up and after an external program.
#pragma once

namespace tolven::doorrun {

// Opens the caller's port; when its driver does not answer: "Unable to initialize fossil
// driver!!", three bells, the reason in the log, and the end with exit code 0.
void OpenCallerPort();

}  // namespace tolven::doorrun
