// The end of the program: Halt and RunError unwind to RunMain as a ProgramEnd. Signal
// handlers only raise flags.
#include "platform/dos/halt.h"

#include <csignal>
#include <cstdio>
#include <string_view>

#include "util/module_state.h"

namespace tolven::platform {
namespace {

volatile std::sig_atomic_t hangupPending = 0;
volatile std::sig_atomic_t terminatePending = 0;
volatile std::sig_atomic_t dumpRequested = 0;
volatile std::sig_atomic_t endRequested = 0;
bool runErrorSourceShown = false;
std::string lastRunErrorSource;  // "file.cpp:42"

extern "C" void OnSignal(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP:
      hangupPending = 1;
      endRequested = 1;
      break;
    case SIGUSR1: dumpRequested = 1; break;
    default:
      terminatePending = 1;
      endRequested = 1;
      break;
  }
}

void Catch(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// The file name without the build's directory prefix (its last two components), so that the
// address of a call site does not depend on where the tree was built.
std::string_view StableFileName(std::string_view file) {
  const std::size_t last = file.rfind('/');
  if (last == std::string_view::npos || last == 0) return file;
  const std::size_t before = file.rfind('/', last - 1);
  return before == std::string_view::npos ? file : file.substr(before + 1);
}

}  // namespace

void Halt(int exitCode) { throw ProgramEnd{exitCode, std::nullopt}; }

void RunError(int code, const char* file, unsigned line) {
  lastRunErrorSource = std::string(StableFileName(file != nullptr ? file : "")) + ":" + std::to_string(line);
  throw ProgramEnd{code, CallSiteAddress(file, line)};
}

void ShowRunErrorSource(bool show) { runErrorSourceShown = show; }

std::string RunErrorSourceText(const ProgramEnd& end) {
  if (!runErrorSourceShown || !end.errorAddress || lastRunErrorSource.empty()) return {};
  return " (" + lastRunErrorSource + ")";
}

// FNV-1a over "file:line".
std::uint32_t CallSiteAddress(const char* file, unsigned line) {
  std::uint32_t hash = 2166136261u;
  const auto mix = [&hash](char c) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  };
  for (char c : StableFileName(file != nullptr ? file : "")) mix(c);
  mix(':');
  for (; line != 0; line /= 10) mix(static_cast<char>('0' + line % 10));
  return hash;
}

constexpr int kCaughtSignals[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1};

void InstallSignalHandlers() {
  for (const int signalNumber : kCaughtSignals) Catch(signalNumber);
  std::signal(SIGPIPE, SIG_IGN);
  // A write past the file-size limit fails with EFBIG like any other failed write.
  std::signal(SIGXFSZ, SIG_IGN);
}

PendingSignal TakePendingSignal() {
  if (hangupPending != 0) {
    hangupPending = 0;
    return PendingSignal::Hangup;
  }
  if (terminatePending != 0) {
    terminatePending = 0;
    return PendingSignal::Terminate;
  }
  return PendingSignal::None;
}

sigset_t CaughtSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : kCaughtSignals) sigaddset(&set, signalNumber);
  return set;
}

bool SignalWaiting() { return hangupPending != 0 || terminatePending != 0 || dumpRequested != 0; }

bool EndRequested() { return endRequested != 0; }

void RequestEnd() { endRequested = 1; }

void ClearEndRequests() {
  hangupPending = 0;
  terminatePending = 0;
  dumpRequested = 0;
  endRequested = 0;
}
const util::ResetAction kEndRequestsReset(ClearEndRequests);
const util::ResetAction kRunErrorSourceReset([] {
  runErrorSourceShown = false;
  lastRunErrorSource.clear();
});

bool TakeDumpRequest() {
  if (dumpRequested == 0) return false;
  dumpRequested = 0;
  return true;
}

}  // namespace tolven::platform
