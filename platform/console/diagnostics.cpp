/*
 * Routes each diagnostic line by a check made at every call; nothing is buffered, so lines before
 * SetDiagnosticLog can reach the local screen but not the log.
 */
#include "platform/console/diagnostics.h"

#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/standard_error.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

struct DiagnosticsState {
  std::function<void(std::string_view)> log;
};
util::ModuleState<DiagnosticsState> Diagnostics;

}  // namespace

void SetDiagnosticLog(std::function<void(std::string_view line)> log) { Diagnostics.log = std::move(log); }

void Diagnose(std::string_view line) {
  if (!StandardErrorIsCaller()) {
    // The precision bounds the read, since a string_view need not end in a null.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    return;
  }
  if (Diagnostics.log) Diagnostics.log(line);
  WriteText(line);
  WriteText("\r\n");
}

}  // namespace tolven::platform
