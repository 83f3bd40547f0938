// Module state that resets itself. A module keeps its state in one struct and defines the
// instance as a ModuleState, which registers it with the one reset point:
//
//   util::ModuleState<DeviceState> Device;     // ResetModuleStates() sets it to DeviceState{}
//
// ResetModuleStates puts every registered state back to its value at program start, so a new
// state cannot be forgotten by a list of resets. State that is not a plain struct (a pointer
// to an installed clock, say) registers a reset action with ResetAction. A state may belong
// to a group of its own, which can also be reset alone (the door program's states, between
// two starts of its list in a test). Assign a State value (`Device = DeviceState{}`), not `{}`.
#pragma once

#include <functional>
#include <utility>

namespace tolven::util {

struct ResetGroup {
  const char* name;
};
inline constexpr ResetGroup kRuntimeStates{"runtime"};

// Registers an action that ResetModuleStates runs.
void OnReset(std::function<void()> action, const ResetGroup* group = &kRuntimeStates);
// Runs every registered reset of every group (tests call it first, through ResetRuntimeState).
void ResetModuleStates();
// Runs the resets of one group.
void ResetModuleStates(const ResetGroup& group);

// Registers `action` with the reset point where it is defined (at namespace scope).
struct ResetAction {
  explicit ResetAction(std::function<void()> action) { OnReset(std::move(action)); }
};

template <class State, const ResetGroup* Group = &kRuntimeStates>
class ModuleState : public State {
 public:
  // Only the one instance registers: no temporary is made from `{}`.
  explicit ModuleState() {
    OnReset([this] { static_cast<State&>(*this) = State{}; }, Group);
  }
  ModuleState(const ModuleState&) = delete;
  ModuleState& operator=(const ModuleState&) = delete;
  ModuleState& operator=(const State& value) {
    static_cast<State&>(*this) = value;
    return *this;
  }
  ModuleState& operator=(State&& value) {
    static_cast<State&>(*this) = std::move(value);
    return *this;
  }
};

}  // namespace tolven::util
