// Key input from the sysop's keyboard and the caller's link, merged into one stream.
//
// Each poll reads at most one local key and one key of the caller (all bytes of one sequence).
// A buffer holding 250 bytes or more is not read into: the key waits where it is.
#include "runtime/input/keys.h"

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/input/caller_decoder.h"
#include "runtime/input/hot_key_state.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/services.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::input {

namespace {

using state::Door;
using util::Char;

constexpr std::size_t kBufferLimit = 250;
constexpr std::uint8_t kF1 = 0x3B, kF8 = 0x42, kF9 = 0x43, kF10 = 0x44;

// Runs a hot-key handler with the guard cleared and no stop keys armed; both come back
// afterwards, also when the handler ends the program.
void RunHotKey(const std::function<void()>& handler) {
  struct Guard {
    output::StopsSuspended stops;
    Guard() { HotKeys.HotKeysEnabled = false; }
    ~Guard() { HotKeys.HotKeysEnabled = true; }
  } guard;
  Keys.HotKeyRan = true;
  handler();
}

void ReadLocalKey() {
  const std::uint8_t key = platform::ReadKey();
  if (key != 0) {
    Keys.LocalKeyBuffer.push_back(Char(key));
    return;
  }
  const std::uint8_t scanCode = platform::ReadKey();
  const bool functionKey = scanCode >= kF1 && scanCode <= kF10;
  const bool f8OrF9 = scanCode == kF8 || scanCode == kF9;
  // F1 to F7 and F10 only select a page; every other key may have a hot-key handler.
  if (!functionKey || f8OrF9) {
    const std::function<void()>* handler =
        scanCode < HotKeys.HotKeyTable.size() ? &HotKeys.HotKeyTable[scanCode] : nullptr;
    if (handler && *handler && HotKeys.HotKeysEnabled) {
      RunHotKey(*handler);
    } else if (!f8OrF9) {
      Keys.LocalKeyBuffer.push_back(0);
      Keys.LocalKeyBuffer.push_back(Char(scanCode));
    }
  }
  if (functionKey) ShowStatusPage(static_cast<std::uint8_t>(scanCode - kF1 + 1), PageRedraw::Always);
}

// Reads one key of the caller: the first byte and, for a sequence, the bytes after it as the
// decoder's patience allows.
void ReadCallerKey() {
  CallerDecoder decoder;
  CallerDecoder::Result result = decoder.Feed(serial::ReadChar());
  while (!result.complete) {
    if (serial::CharReady()) {
      result = decoder.Feed(serial::ReadChar());
      continue;
    }
    const CallerDecoder::Patience patience = decoder.patience();
    result = decoder.NoByte();
    if (result.complete) break;
    if (patience.waitMs > 0) platform::Sleep(patience.waitMs);
    if (patience.runWatch) {
      // A hang-up signal is a lost carrier, which ends this wait as the watch would.
      ServicePendingSignal();
      DoorRunWatch();
      platform::ReleaseTimeSlice();
    }
  }
  Keys.RemoteKeyBuffer.append(result.keys);
}

void CheckInactivity() {
  if (static_cast<std::uint16_t>(Keys.IdleTicks - Keys.IdleTicksAtLastCall) <= kTicksPerMinute) return;
  Keys.IdleTicksAtLastCall = Keys.IdleTicks;
  if (!HotKeys.InactivityHook) return;
  if (HotKeys.InactivityHook(Keys.IdleTicks / kTicksPerMinute)) {
    bbsfiles::WriteLog("Keyboard inactivity timeout. User disconnected.");
    serial::SetDtr(false);
    platform::Halt(0);
  }
}

std::uint8_t TakeFirst(util::Text& buffer) {
  const std::uint8_t key = buffer.byte(0);
  buffer.erase(0, 1);
  return key;
}

}  // namespace

bool PollInput() {
  // Before the door run and while it ends, only the local keyboard is asked: a signal, a lost
  // carrier or a time limit noticed during the exit procedure's last flush must not end it
  // before it has handed the drop file back.
  if (!Door.DoorStarted || Door.Ending) return platform::KeyPressed();
  ServicePendingSignal();
  DoorRunWatch();

  if (platform::KeyPressed() && Keys.LocalKeyBuffer.size() < kBufferLimit) ReadLocalKey();
  if (HotKeys.HotKeysEnabled && HotKeys.SysopChatHook && platform::TakeSysopChatRequest())
    RunHotKey(HotKeys.SysopChatHook);
  if (!Door.LocalMode && serial::CharReady() && Keys.RemoteKeyBuffer.size() < kBufferLimit) ReadCallerKey();

  const bool keyWaiting = !Keys.LocalKeyBuffer.empty() || !Keys.RemoteKeyBuffer.empty();
  if (keyWaiting) {
    Keys.IdleTicks = 0;
    Keys.IdleTicksAtLastCall = 0;
  }
  CheckInactivity();
  return keyWaiting;
}

std::uint8_t DoorReadKey() {
  if (!Door.DoorStarted) return platform::ReadKey();
  // Between polls the door sleeps until a key, the link, a signal or the watch's next due tick;
  // after a hot key it looks again a tick later, as a wait of a tick at a time would.
  while (!PollInput()) {
    const std::uint32_t due = Keys.HotKeyRan ? 0 : NextDueTick();
    Keys.HotKeyRan = false;
    platform::ReleaseTimeSliceUntil(due);
  }

  if ((Keys.RemotePairPending && !Keys.RemoteKeyBuffer.empty()) || Keys.LocalKeyBuffer.empty()) {
    const bool moreAfter = Keys.RemoteKeyBuffer.size() > 1;
    const std::uint8_t key = TakeFirst(Keys.RemoteKeyBuffer);
    Keys.RemotePairPending = key == 0 && moreAfter;
    Keys.LastKeyWasLocal = false;
    return key;
  }
  Keys.LastKeyWasLocal = true;
  return TakeFirst(Keys.LocalKeyBuffer);
}

void PutKeyBack(std::uint8_t key) {
  util::Text& buffer = Keys.LastKeyWasLocal ? Keys.LocalKeyBuffer : Keys.RemoteKeyBuffer;
  buffer.insert(0, std::string_view(reinterpret_cast<const char*>(&key), 1));
}

void FlushInput() {
  while (PollInput()) DoorReadKey();
}

std::uint8_t WaitForKeyIn(std::string_view set) {
  for (;;) {
    const std::uint8_t key = DoorReadKey();
    if (key == 0) DoorReadKey();
    if (set.find(Char(key)) != std::string_view::npos) return key;
  }
}

void DoorDelay(std::uint16_t ms) {
  if (!Door.DoorStarted) {
    platform::Sleep(ms);
    return;
  }
  const auto ticks = static_cast<std::uint16_t>(static_cast<std::uint16_t>(ms + 27) / 55);
  const std::uint32_t start = platform::TickCount();
  const std::uint32_t target = start + ticks;
  // The counter restarts at midnight: once it reads below its start value the wait is over.
  for (std::uint32_t now = start; now < target && now >= start; now = platform::TickCount()) {
    PollInput();
    platform::ReleaseTimeSlice();
  }
}

bool DefaultInactivityHook(std::uint16_t idleMinutes) {
  if (idleMinutes != 3 && idleMinutes != 4) return false;
  const std::uint16_t text = idleMinutes == 3 ? texts::kTextInactivityWarning : texts::kTextInactivityTimeout;
  if (idleMinutes == 4) platform::RequestEnd();
  output::Write(util::Concat(texts::GetText(text), "\x07\r\n"));
  if (idleMinutes == 3) return false;
  serial::DrainOutput();
  return true;
}

state::KeyInput& DoorKeyInput() {
  struct Input final : state::KeyInput {
    bool PollInput() override { return input::PollInput(); }
    std::uint8_t ReadKey() override { return DoorReadKey(); }
    void PutKeyBack(std::uint8_t key) override { input::PutKeyBack(key); }
    void FlushInput() override { input::FlushInput(); }
    std::uint8_t WaitForKeyIn(std::string_view keys) override { return input::WaitForKeyIn(keys); }
    void Delay(std::uint16_t milliseconds) override { DoorDelay(milliseconds); }
  };
  static Input keyInput;
  return keyInput;
}

void EndIfRequested() {
  if (!Door.DoorStarted || Door.Ending) return;
  ServicePendingSignal();
  EndIfCarrierLost();
}

void ServicePendingSignal() {
  if (platform::TakeDumpRequest()) platform::DumpScreenIfAsked();
  switch (platform::TakePendingSignal()) {
    case platform::PendingSignal::Hangup: bbsfiles::WriteLog("Carrier lost."); platform::Halt(0);
    case platform::PendingSignal::Terminate: platform::Halt(0);
    case platform::PendingSignal::None: break;
  }
}

}  // namespace tolven::input
