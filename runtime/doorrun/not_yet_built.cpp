// Temporary placeholders for the door run, so that everything links while it is being built.
#include <cstdio>
#include <cstdlib>

#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/exit_procedure.h"
#include "runtime/doorrun/startup.h"

namespace tolven::doorrun {
namespace {
// Ends the process at once through abort, so no exit procedure gets to run. The noreturn mark
// tells callers that nothing after the call is reached.
[[noreturn]] void NotYetBuilt(const char* what) {
  std::fprintf(stderr, "not yet built: %s\n", what);
  std::abort();
}
}  // namespace

// Both states start with their default members, and no placeholder here fills them. Drop is also
// defined in drop_files.cpp, so only one of the two can be linked.
DoorState Door;
DropState Drop;

void InitRuntime() { NotYetBuilt("doorrun::InitRuntime"); }
void StartDoor() { NotYetBuilt("doorrun::StartDoor"); }
void ReadExitInfo() { NotYetBuilt("doorrun::ReadExitInfo"); }
void WriteExitInfo() { NotYetBuilt("doorrun::WriteExitInfo"); }
void ReadDorInfo() { NotYetBuilt("doorrun::ReadDorInfo"); }
void WriteLog(std::string_view) { NotYetBuilt("doorrun::WriteLog"); }
void ExitProcedure(const platform::ProgramEnd&) { NotYetBuilt("doorrun::ExitProcedure"); }
void ServicePendingSignal() { NotYetBuilt("doorrun::ServicePendingSignal"); }

}  // namespace tolven::doorrun
