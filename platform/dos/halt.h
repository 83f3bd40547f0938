// How the program ends. Halt and RunError unwind to RunMain (platform/console/run_main.h),
// which runs the exit procedure once and returns the exit code for main to return. Signals only set a flag here; the
// program acts on it at its next poll (TakePendingSignal), never inside the handler.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <string>

namespace tolven::platform {

// Thrown by Halt and RunError (and passed on by an exit procedure that stops early); caught
// only by RunMain.
struct ProgramEnd {
  int exitCode = 0;
  std::optional<std::uint32_t> errorAddress;  // set for a run-time error: segment:offset
};

// Ends the program from anywhere with `exitCode`; the exit procedure runs.
[[noreturn]] void Halt(int exitCode);
// The exit code of a start that could not happen (no board, no drop file, no caller link), so
// that a board does not take a door that never ran for a good run.
inline constexpr int kStartFailedExitCode = 1;

// A run-time error: `code` is the classic DOS run-time number (2 file not found, 3 path not
// found, 5 access denied, 100 disk read error, 101 disk write error, 103 file not open, ...);
// the address is a stable 32-bit value derived from the call site. (__builtin_FILE/LINE
// rather than std::source_location, so that clang builds the fuzz targets too.)
[[noreturn]] void RunError(int code, const char* file = __builtin_FILE(), unsigned line = __builtin_LINE());

// The 32-bit address of a call site, as segment (high half) and offset (low half).
std::uint32_t CallSiteAddress(const char* file, unsigned line);

// Whether a run-time error's report names its source file and line beside the address (a
// debug build of a door asks for it); off at program start.
void ShowRunErrorSource(bool show);
// " (file.cpp:42)", the call site of the last RunError, for a run-time error when its source
// is shown; else empty.
std::string RunErrorSourceText(const ProgramEnd& end);

// SIGHUP (lost carrier), SIGTERM, SIGINT and SIGQUIT (end as the sysop's quit key) set a
// flag; SIGPIPE and SIGXFSZ are ignored; SIGUSR1 asks for a screen dump.
void InstallSignalHandlers();
enum class PendingSignal { None, Hangup, Terminate };
// The signal that came since the last call, if any.
PendingSignal TakePendingSignal();
// Whether an ending signal has come at all in this run, or the call is ending (RequestEnd);
// taking the pending signal does not clear it. Waits that only a caller could end (output a
// caller no longer takes) give up once it is set, so that the program gets to its end.
bool EndRequested();
// The call ends (the exit procedure runs, or the time limit, the inactivity time-out or a
// sysop's key ends the call): from now on output the caller does not take is dropped.
void RequestEnd();
// Forgets every signal and end request (for tests, which start each from program start).
void ClearEndRequests();
// Whether a screen dump was asked for (SIGUSR1) since the last call.
bool TakeDumpRequest();
// The signals InstallSignalHandlers catches, for a wait that blocks them until it sleeps.
sigset_t CaughtSignals();
// Whether a caught signal has come that the next poll acts on (an end or a screen dump).
bool SignalWaiting();

}  // namespace tolven::platform
