#include "door/driver.h"

#include <utility>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/list_filter.h"
#include "door/list_screen.h"
#include "door/list_settings.h"
#include "door/statistics_screen.h"
#include "platform/console/multitasker.h"
#include "platform/dos/halt.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/exit_procedure.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/windows.h"
#include "util/text.h"

namespace tolven::door {

namespace {

constexpr std::string_view kCredit = "Written by the tolven developers, (c) 2026 Dorsan Software";

}  // namespace

util::PString<80> TitleLine() { return util::Concat(util::RepeatChar(' ', 29), kDoorName); }

util::PString<80> CreditLine() { return util::Concat(util::RepeatChar(' ', 5), kCredit); }

void RunListProgram(std::vector<std::string> arguments) {
  CommandLine.Arguments = std::move(arguments);
  platform::DetectMultitasker();
  doorrun::InitRuntime();
  AddListSettings();
  doorrun::StartDoor();
  // Every screen of the list is ANSI text, whatever emulation the drop file asked for.
  doorrun::SetEmulation(true, false);
  input::SetDoorTitle(TitleLine(), CreditLine());

  ReadControlFile();
  if (ListOptions.Any()) {
    SelectListedCalls();
  } else {
    // While the other threads count a large log, the first page's callers are found in the
    // caller table, or a missing table is built from the user file and they are found in it.
    ScanCallLog(PrepareFirstPage);
  }
  RunListLoop();
  for (const std::string& argument : CommandLine.Arguments) {
    if (IsStatisticsArgument(argument)) ShowStatistics();
  }
  ShowClosing(true);
  platform::Halt(0);
}

void ShowClosing(bool rebuildTable) {
  ShowGoodbye();
  if (rebuildTable && CallLog.Record.get(CallRecord::callCount) == 1) BuildCallerTable();
}

void ResetDoorState() { util::ResetModuleStates(kDoorStates); }

}  // namespace tolven::door
