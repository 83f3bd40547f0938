#include "platform/console/run_main.h"

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "platform/console/console.h"
#include "platform/console/standard_error.h"
#include "util/module_state.h"

namespace tolven::platform {
namespace {

// Run-time error numbers for failures that reach RunMain as C++ exceptions.
constexpr int kHeapOverflow = 203;
constexpr int kUnhandledException = 217;

ExitProcedure exitProcedure;
const util::ResetAction kExitProcedureReset([] { exitProcedure = nullptr; });

// What ended the body: a Halt or RunError as thrown, any other exception as a run-time error.
ProgramEnd EndOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::bad_alloc&) {
    return {kHeapOverflow, CallSiteAddress(__FILE__, __LINE__)};
  } catch (...) {
    return {kUnhandledException, CallSiteAddress(__FILE__, __LINE__)};
  }
}

// As the PC's run-time library did after the exit procedures: the error and its address on
// the local screen (and on standard error when no console shows that screen).
void ReportRunError(const ProgramEnd& end) {
  char address[64];
  std::snprintf(address, sizeof address, "Runtime error %d at %04X:%04X", end.exitCode,
                static_cast<unsigned>(*end.errorAddress >> 16), static_cast<unsigned>(*end.errorAddress & 0xFFFF));
  const std::string message = address + RunErrorSourceText(end) + ".";
  WriteText(message);
  WriteText("\r\n");
  if (ActivePresenter() == nullptr && !StandardErrorIsCaller()) std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

void SetExitProcedure(ExitProcedure procedure) { exitProcedure = std::move(procedure); }

int RunMain(const std::function<void()>& body) {
  ProgramEnd end;
  try {
    body();
  } catch (...) {
    end = EndOf(std::current_exception());
  }
  // Taken out before it runs, so that it runs once even if it ends the program itself.
  ExitProcedure procedure = std::exchange(exitProcedure, nullptr);
  if (procedure) {
    try {
      procedure(end);
    } catch (...) {
      // The end it makes is the program's end; a run-time error of its own (the drop file
      // cannot be written) is shown like any other, as nothing has logged it.
      end = EndOf(std::current_exception());
    }
  }
  if (end.exitCode > 0 && end.errorAddress) ReportRunError(end);
  return end.exitCode;
}

}  // namespace tolven::platform
