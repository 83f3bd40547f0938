// The list program's control file: the input is TOLVEN.CTL as it lies beside the program, read
// by ReadControlFile through the DOS text file reader (line ends, long lines, NUL bytes and a
// missing last line end included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "door/call_log.h"
#include "door/control_file.h"
#include "door/driver.h"
#include "fuzz/harness.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"

namespace {

using namespace tolven;

void Check(bool holds) {
  if (!holds) std::abort();
}

void CheckSettings(const door::ControlSettingsState& settings) {
  Check(settings.nameMode < 'a' || settings.nameMode > 'z');
  // The last slot is never filled from the file.
  const door::LabelSlot& last = settings.LabelTable.back();
  Check(last.label.empty() && last.level == 0);
  for (std::size_t k = 0; k < settings.colourText.size(); ++k) {
    const std::int16_t n = settings.colourNumber[k];
    if (n < 0 || n > 15) Check(settings.colourText[k].empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  static const bool callLogWritten = (scratch.Write("LASTCALL.BBS", ""), true);
  (void)callLogWritten;

  ResetRuntimeState();
  door::ResetDoorState();
  platform::FakeClock clock;
  platform::SetClock(&clock);
  scratch.Write("TOLVEN.CTL", std::string_view(reinterpret_cast<const char*>(data), size));
  state::Door.ProgramDir = scratch.Dos();
  state::Config.BbsSystemDir = scratch.Dos();

  const bool read = fuzz::RunUntilEnd([] { door::ReadControlFile(); });
  // Every control file is read to a result; reading never fails on its contents.
  Check(read);
  CheckSettings(door::ControlSettings);

  door::ResetDoorState();
  ResetRuntimeState();
  return 0;
}
