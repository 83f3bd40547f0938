/*
 * Changes single fields of the caller's record in place, inside the drop file image that Drop
 * holds. Fields of the user record go through User(), a view into the same bytes, so no copying
 * back is needed.
 */
#include "runtime/state/drop_state.h"

namespace tolven::state {

util::ModuleState<DropState> Drop;

void ToggleSysopNext() { Drop.exitInfo.set(ExitInfo::sysopNext, !Drop.exitInfo.get(ExitInfo::sysopNext)); }

void SetSecurity(std::uint16_t level) { Drop.exitInfo.User().set(UserRecord::security, level); }

void SetLevelLimits(std::uint16_t timeLeft, std::uint16_t downloadLimit) {
  Drop.exitInfo.set(ExitInfo::timeLeft, timeLeft);
  Drop.exitInfo.set(ExitInfo::downloadLimit, downloadLimit);
}

// The sum of both fields stays the same: with 30 left and 10 used, a step of -1 gives 29 and 11.
void ChangeMinutesLeft(int step) {
  auto& info = Drop.exitInfo;
  auto user = info.User();
  info.set(ExitInfo::timeLeft, static_cast<std::uint16_t>(info.get(ExitInfo::timeLeft) + step));
  user.set(UserRecord::minutesToday, static_cast<std::int16_t>(user.get(UserRecord::minutesToday) - step));
}

void SetStatusPage(std::uint8_t page) { Drop.exitInfo.set(ExitInfo::statusPage, page); }

void ClearWantsChat() { Drop.exitInfo.set(ExitInfo::wantsChat, false); }

}  // namespace tolven::state
