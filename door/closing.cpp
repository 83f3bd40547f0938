/*
 * Shows the caller the end of a run. The normal end and the missing-file end share ShowGoodbye,
 * which only writes and pauses; halting is left to whoever calls it, as FatalNotFound does with
 * exit code 1.
 */
#include "door/closing.h"

#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/output/windows.h"
#include "util/text.h"

namespace tolven::door {
namespace {

constexpr std::string_view kGoodbyeCredit = "`F15:(c) 2026 Dor`F14:s`F15:an Software, last callers for Remote Access";

}  // namespace

void ShowGoodbye() {
  output::ClearScreen();
  output::WriteLn(util::Concat("`F15:Thanks for using ", kDoorName));
  output::WriteLn(kGoodbyeCredit);
  input::DoorDelay(1000);
}

void FatalNotFound(std::string_view fileName) {
  bbsfiles::ReportFileFailure();
  output::ClearScreen();
  output::DrawBox(20, 10, 60, 14, 14, 1, 1);
  output::MoveCursor(28, 12);
  output::SetBackground(1);
  output::SetForeground(15);
  output::WriteLn(util::Concat(fileName, " not found !"));
  // Counts 3, 2, 1 from the same cell, so each text, being equally long, covers the one before.
  for (int n = 3; n >= 1; --n) {
    output::MoveCursor(32, 14);
    output::SetForeground(14);
    output::SetBackground(1);
    output::Write(util::Concat("[Wait ", util::NumText(n), " sec.]"));
    input::DoorDelay(1000);
  }
  output::ClearScreen();
  ShowGoodbye();
  platform::Halt(1);
}

}  // namespace tolven::door
