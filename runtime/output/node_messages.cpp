// Messages that other nodes leave for this node ("NODE<n>.RA" in the semaphore directory),
// shown after a clear screen and deleted. The text comes from other callers, so it may colour
// and place itself but never run a program or open a file (see Codes.UntrustedText).
#include "platform/dos/dos.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/services.h"
#include "util/text.h"

namespace tolven::output {

namespace {

util::Text NodeMessageFile() {
  using state::BbsConfig;
  util::Text dir = util::DirWithSlash(state::Config.bbsConfig.get(BbsConfig::semaphorePath));
  if (dir.empty()) dir = state::Config.BbsSystemDir;
  return util::Concat(dir, "NODE", util::NumText(state::Door.NodeNumber), ".RA");
}

// Ctrl-A (01h) waits for Enter; every other character is written on its own, so a centring
// code in the message opens no write operation and centres nothing.
void ShowLine(std::string_view line) {
  for (const char ch : line) {
    if (ch == '\x01') {
      state::KeyInputService().WaitForKeyIn("\r");
    } else {
      Write(std::string_view(&ch, 1));
    }
  }
  WriteLn();
}

}  // namespace

void ShowNodeMessages() {
  if (!state::Config.bbsConfig.get(state::BbsConfig::multiLine)) return;
  // A clear screen inside the message itself comes back here: the file is being shown.
  if (Codes.UntrustedText || Emulation.NodeMessageKept) return;
  const util::Text name = NodeMessageFile();
  platform::dos::TextFile file;
  if (file.OpenRead(name, platform::dos::kReadShared) != platform::dos::Error::Ok) return;
  Codes.UntrustedText = true;
  util::Text line;
  while (!file.Eof()) {
    if (file.ReadLine(line) != platform::dos::Error::Ok) break;
    ShowLine(line);
  }
  Codes.UntrustedText = false;
  // A command line or file name the message left open must not be completed by the door's
  // own text later.
  ForgetUnfinishedCommand();
  static_cast<void>(file.Close());
  if (platform::dos::DeleteFile(name) != platform::dos::Error::Ok) Emulation.NodeMessageKept = true;
  ClearScreen();
}

}  // namespace tolven::output
