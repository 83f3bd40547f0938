// Fixtures of the output tests that the tests of output together with the floors above (the
// input floor, the door run) share: they differ only in the reset their door starts from.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/console/console.h"
#include "runtime/output/emulation.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "tests/runtime/output/output_door.h"
#include "tests/support/screen_text.h"

namespace tolven::test_support {

// Node messages: written by other callers, shown after a clear screen and deleted.
class NodeMessageFixture : public ::testing::Test {
 protected:
  explicit NodeMessageFixture(void (*reset)() = [] { ResetWithFakeServices(); }) : door_{Emulation::Ansi, {}, reset} {
    state::Config.bbsConfig.set(state::BbsConfig::multiLine, true);
    state::Config.bbsConfig.set(state::BbsConfig::allowTextCommands, true);
    state::Door.NodeNumber = 2;
  }
  void WriteMessage(const std::string& text) { door_.bbs.WriteText("NODE2.RA", text); }
  // What running a program needs: the drop file to hand over and the node directory.
  void AllowPrograms() {
    door_.bbs.WriteExitInfo();
    state::Drop.ExitInfoPath = std::string_view(door_.bbs.DosPath("EXITINFO.BBS"));
    state::Drop.ExitInfoRead = true;
    const std::string dir = door_.bbs.Dos();
    state::Door.StartDirPlain = std::string_view(dir).substr(0, dir.size() - 1);
  }
  // A file whose name begins with `prefix` (a line end may have become part of a name).
  bool AnyFileNamed(const std::string& prefix) const {
    for (const auto& entry : std::filesystem::directory_iterator(door_.bbs.Dir())) {
      if (entry.path().filename().string().rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  bool MessageExists() const { return door_.bbs.Exists("NODE2.RA"); }

  OutputDoor door_;
};

// A screen of three rows with the status line's page in use, saved and scribbled over.
class ScreenSaveFixture : public ::testing::Test {
 protected:
  explicit ScreenSaveFixture(void (*reset)() = [] { ResetWithFakeServices(); }) : door_{Emulation::Ansi, {}, reset} {
    // Status page 1 is the page in use, though its lines are not drawn yet.
    OutputDoor::ShowStatusLine();
    PaintScreen("first row\nsecond row\nthird row\n");
    platform::GotoXY(7, 2);
    output::Emulation.SentAttr = 0x1E;
    platform::SetTextAttr(0x4F);
  }
  // What a DOS shell does to the screen meanwhile.
  static void Scribble() {
    platform::Window(1, 1, 80, 25);
    platform::ClrScr();
    platform::GotoXY(50, 20);
    platform::SetTextAttr(0x70);
    output::Emulation.SentAttr = 0x70;
  }

  OutputDoor door_;
};

}  // namespace tolven::test_support
