/*
 * Gives lower floors a usable object for each upward call, whether or not the floor above has
 * connected one. The accessors look at the pointers in Services on each call and fall back to an
 * object that does nothing, so callers need no null test. RequireServicesConnected instead insists
 * on real services, working from the list that UnconnectedServices makes.
 */
#include "runtime/state/services.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace tolven::state {

// Holds plain pointers and owns nothing: a connected service must outlive its use, and the
// protected destructors keep it from being deleted through its interface.
util::ModuleState<ServicesState> Services;

namespace {

struct NoKeyInput final : KeyInput {
  bool PollInput() override { return false; }
  std::uint8_t ReadKey() override { return 0; }
  void PutKeyBack(std::uint8_t) override {}
  void FlushInput() override {}
  std::uint8_t WaitForKeyIn(std::string_view) override { return 0; }
  void Delay(std::uint16_t) override {}
};
struct NoStatusLineRedraw final : StatusLineRedraw {
  void RedrawStatusPage(std::uint8_t) override {}
};
struct NoFileDisplay final : FileDisplay {
  void ShowFile(std::string_view) override {}
};
struct NoProgramRunner final : ProgramRunner {
  void RunProgram(std::string_view, state::ProgramKind) override {}
};

template <class Service, class None>
Service& ConnectedOr(Service* connected) {
  // Static, so the returned reference stays valid after the call; each pair of template arguments
  // has its own object.
  static None none;
  return connected != nullptr ? *connected : none;
}

}  // namespace

KeyInput& KeyInputService() { return ConnectedOr<KeyInput, NoKeyInput>(Services.keyInput); }
StatusLineRedraw& StatusLineRedrawService() {
  return ConnectedOr<StatusLineRedraw, NoStatusLineRedraw>(Services.statusLineRedraw);
}
FileDisplay& FileDisplayService() { return ConnectedOr<FileDisplay, NoFileDisplay>(Services.fileDisplay); }
ProgramRunner& ProgramRunnerService() { return ConnectedOr<ProgramRunner, NoProgramRunner>(Services.programRunner); }

std::vector<std::string_view> UnconnectedServices() {
  std::vector<std::string_view> names;
  if (Services.keyInput == nullptr) names.emplace_back("keyInput");
  if (Services.statusLineRedraw == nullptr) names.emplace_back("statusLineRedraw");
  if (Services.fileDisplay == nullptr) names.emplace_back("fileDisplay");
  if (Services.programRunner == nullptr) names.emplace_back("programRunner");
  return names;
}

void RequireServicesConnected() {
  const std::vector<std::string_view> missing = UnconnectedServices();
  if (missing.empty()) return;
  // Names each missing service before stopping, so one run shows them all.
  for (std::string_view name : missing) {
    // A string_view need not end in a null byte, so the length is passed as the precision, which
    // printf takes as an int.
    std::fprintf(stderr, "%s: the runtime service %.*s is not connected\n", program_invocation_short_name,
                 static_cast<int>(name.size()), name.data());
  }
  std::abort();
}

}  // namespace tolven::state
