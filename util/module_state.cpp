#include "util/module_state.h"

#include <utility>
#include <vector>

namespace tolven::util {
namespace {

struct Reset {
  std::function<void()> action;
  const ResetGroup* group;
};

// Made on first use, so that states defined in any order at static initialisation register.
std::vector<Reset>& Resets() {
  static std::vector<Reset> resets;
  return resets;
}

}  // namespace

void OnReset(std::function<void()> action, const ResetGroup* group) { Resets().push_back({std::move(action), group}); }

void ResetModuleStates() {
  for (const Reset& reset : Resets()) reset.action();
}

void ResetModuleStates(const ResetGroup& group) {
  for (const Reset& reset : Resets())
    if (reset.group == &group) reset.action();
}

}  // namespace tolven::util
