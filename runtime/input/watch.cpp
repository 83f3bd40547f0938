// The door-run watch: carrier, the minutes charged to the caller, the time limit, and the two
// live fields of the status line (page 1's minutes and wants-chat marker, page 4's clock).
#include "runtime/input/watch.h"

#include <algorithm>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/input/hot_key_state.h"
#include "runtime/input/key_state.h"
#include "runtime/input/status_line.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::input {

util::ModuleState<WatchState> Watch;

namespace {

using state::BbsConfig;
using state::Config;
using state::Drop;
using state::ExitInfo;

std::uint8_t StatusAttr() {
  return platform::PcAttribute(Config.bbsConfig.get(BbsConfig::statusFore),
                               Config.bbsConfig.get(BbsConfig::statusBack));
}

// Writes straight into the screen cells in `attr`; the attribute in force comes back after.
void WriteCellsAt(int x, int y, std::string_view text, std::uint8_t attr) {
  const platform::ScopedTextAttr scoped(attr);
  platform::WriteScreenAt(x, y, text);
}

void ChargeMinutes() {
  while (Watch.MinuteTicks >= kTicksPerMinute) {
    Watch.MinuteTicks -= kTicksPerMinute;
    state::ChangeMinutesLeft(-1);
    const std::uint16_t left = Drop.exitInfo.get(ExitInfo::timeLeft);
    if (HotKeys.TimeWarningHook) HotKeys.TimeWarningHook(left);
    RedrawStatusPage(Drop.exitInfo.get(ExitInfo::statusPage));
    if (left == 0 || left > 60000) platform::Halt(0);
  }
}

void UpdateLiveFields() {
  const auto& info = Drop.exitInfo;
  const std::uint8_t page = info.get(ExitInfo::statusPage);
  if (page == 1) {
    const std::uint16_t left = info.get(ExitInfo::timeLeft);
    const bool wantsChat = info.get(ExitInfo::wantsChat);
    if (left == Watch.ShownMinutesLeft && wantsChat == Watch.ShownWantsChat) return;
    WriteCellsAt(22, 24, util::PadRight(util::Concat(util::NumText(left), " mins "), 10), StatusAttr());
    if (wantsChat) {
      const auto chatAttr = platform::PcAttribute(Config.bbsConfig.get(BbsConfig::windowFore),
                                                  Config.bbsConfig.get(BbsConfig::windowBack));
      WriteCellsAt(56, 24, "[WANTS CHAT]", static_cast<std::uint8_t>(chatAttr | 0x80));
    }
    Watch.ShownMinutesLeft = left;
    Watch.ShownWantsChat = wantsChat;
  } else if (page == 4) {
    const std::uint32_t now = platform::TickCount();
    if (now >= Watch.ClockShownAt && now - Watch.ClockShownAt <= kTicksPerMinute) return;
    Watch.ClockShownAt = now;
    const util::Text clock = platform::TimeText(false, false);
    WriteCellsAt(67, 23, util::Concat("[Time:", clock, "]"), StatusAttr());
  }
}

}  // namespace

void SampleTicks() {
  const std::uint32_t now = platform::TickCount();
  // A last sample of 0 means there is none yet. If the count has gone backwards nothing is added,
  // and timing resumes from the new value.
  if (now > Watch.LastTickSample && Watch.LastTickSample > 0) {
    const auto elapsed = static_cast<std::uint16_t>(now - Watch.LastTickSample);
    Keys.IdleTicks = static_cast<std::uint16_t>(Keys.IdleTicks + elapsed);
    // Freezing stops the charging of minutes, but idle time goes on counting.
    if (!Watch.TimeFrozen) Watch.MinuteTicks = static_cast<std::uint16_t>(Watch.MinuteTicks + elapsed);
  }
  Watch.LastTickSample = now;
}

void EndIfCarrierLost() {
  if (!state::Door.LocalMode && !serial::CarrierPresent()) {
    bbsfiles::WriteLog("Carrier lost.");
    platform::Halt(0);
  }
}

void DoorRunWatch() {
  SampleTicks();
  EndIfCarrierLost();
  ChargeMinutes();
  UpdateLiveFields();
}

std::uint32_t NextDueTick() {
  // Each count is due once it passes its limit: a minute charged at kTicksPerMinute, inactivity
  // and the clock looked at once they exceed it.
  const auto remaining = [](std::uint32_t counted, std::uint32_t limit) {
    return counted >= limit ? 0u : limit - counted;
  };
  const auto idle = static_cast<std::uint16_t>(Keys.IdleTicks - Keys.IdleTicksAtLastCall);
  std::uint32_t ticks = remaining(idle, kTicksPerMinute + 1u);
  if (!Watch.TimeFrozen) ticks = std::min(ticks, remaining(Watch.MinuteTicks, kTicksPerMinute));
  if (Drop.exitInfo.get(ExitInfo::statusPage) == 4) {
    const std::uint32_t shown =
        Watch.LastTickSample >= Watch.ClockShownAt ? Watch.LastTickSample - Watch.ClockShownAt : kTicksPerMinute + 1u;
    ticks = std::min(ticks, remaining(shown, kTicksPerMinute + 1u));
  }
  return Watch.LastTickSample + ticks;
}

void AdjustMinutes(std::int16_t n) {
  while (n != 0) {
    if (n < 0) {
      state::ChangeMinutesLeft(-1);
      ++n;
    } else {
      state::ChangeMinutesLeft(+1);
      --n;
    }
    DoorRunWatch();
  }
}

void DefaultTimeWarningHook(std::uint16_t minutesLeft) {
  if (minutesLeft >= 1 && minutesLeft <= 3) {
    output::Write(util::Concat(texts::GetText(texts::kTextTimeWarning), " ", util::NumText(minutesLeft), " ",
                               texts::GetText(texts::kTextMinutes), "!\x07\r\n"));
  } else if (minutesLeft == 0) {
    platform::RequestEnd();
    output::Write(util::Concat(texts::GetText(texts::kTextTimeLimitExceeded), "\r\n"));
    serial::DrainOutput();
  }
}

}  // namespace tolven::input
