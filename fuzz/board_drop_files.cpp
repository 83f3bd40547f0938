// A board's drop file of any content, read as the start reads it: through the guarded reads
// and as each format (and as the format its lines tell). Whatever the bytes, the read ends
// with a caller or a problem that names a line, never more than the file's lines, and the
// caller's values stay in their ranges.
//
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/dos/drop_text.h"
#include "runtime/doorrun/board_drop_file.h"

namespace {

using namespace tolven;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchDir& dir = fuzz::ScratchDir::Get();
  dir.Write("DROP.SYS", std::string_view(reinterpret_cast<const char*>(data), size));
  const platform::dos::DropText text = platform::dos::ReadDropText(dir.DosPath("DROP.SYS"));
  Check(text.problem.empty() || text.lines.empty());
  for (const std::string& line : text.lines) Check(line.size() <= platform::dos::kDropLineMaxLength);
  for (const doorrun::DropFormat format : {doorrun::DropFormat::Door32, doorrun::DropFormat::DoorSys,
                                           doorrun::DropFormat::DorInfo, doorrun::DropFormat::ChainTxt}) {
    const doorrun::BoardCaller caller = doorrun::ParseDropFile(format, text.lines);
    if (!caller.problem.empty()) continue;
    Check(!caller.name.empty() && !caller.alias.empty());
    Check(caller.minutesLeft >= 1);
    Check(caller.local == (caller.speed == 0));
    Check(caller.comPort >= 1 && caller.comPort <= 8);
  }
  static_cast<void>(doorrun::FormatByLines(text.lines));
  return 0;
}
