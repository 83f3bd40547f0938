/*
 * Runs a door's body inside the runtime's start and end, and gives the door short calls for the
 * caller's details. The runtime is initialised first, then the chat key is set, the door started
 * and the body run, all inside RunMain. The getters read the shared drop and door state at each
 * call, so they are of use once the door has started.
 */
#include "kit/run_door.h"

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/console/run_main.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/chat.h"
#include "runtime/input/hot_key_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "util/text.h"

namespace tolven::kit {

using state::Drop;
using state::ExitInfo;
using state::UserRecord;

// The bare scan code, without the 256 that key codes add.
constexpr std::size_t kChatKey = 0x2E;  // Alt-C

int detail::RunDoor(const std::function<void()>& body, bool debugBuild) {
  platform::ShowRunErrorSource(debugBuild);
  const int exitCode = platform::RunMain([&] {
    platform::DetectMultitasker();
    doorrun::InitRuntime();
    // A kit door's sysop chats with Alt-C (the runtime's own table leaves the key to the door).
    input::HotKeys.HotKeyTable[kChatKey] = input::Chat;
    doorrun::StartDoor();
    body();
  });
  platform::StopConsole();
  return exitCode;
}

util::Text CallerName() { return Drop.exitInfo.User().get(UserRecord::name); }

util::Text CallerFirstName() {
  // Kept in a local because the views below point into it. "Fuzz Caller" gives "Fuzz"; a name
  // without a space is returned whole.
  const util::Text name = CallerName();
  const std::size_t space = std::string_view(name).find(' ');
  return space == std::string_view::npos ? name : util::Text(std::string_view(name).substr(0, space));
}

util::Text CallerAlias() { return Drop.exitInfo.User().get(UserRecord::handle); }

std::uint16_t CallerSecurity() { return Drop.exitInfo.User().get(UserRecord::security); }

std::uint16_t MinutesLeft() { return Drop.exitInfo.get(ExitInfo::timeLeft); }

int NodeNumber() { return state::Door.NodeNumber; }

util::Text ProgramDir() { return state::Door.ProgramDir; }

bool LocalCall() { return state::Door.LocalMode; }

bool CallerHasAnsi() { return Drop.AnsiMode; }

// The qualifier is needed: a bare SetActivity would call this function again.
void SetActivity(std::string_view text) { bbsfiles::SetActivity(text); }

}  // namespace tolven::kit
