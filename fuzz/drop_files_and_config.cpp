// The BBS files read at door start: CONFIG.RA, MODEM.RA, EXITINFO.BBS, DORINFO1.DEF and
// LIMITS.RA made from the input, read as the door start reads them, a new security level
// applied, and the drop file written back, which must then hold every byte it was read with
// apart from the fields the door sets.
//
// Input: for each file in that order a 16-bit little-endian length (FFFFh: the file is
// missing) and that many bytes (fewer when the input ends); then the new security level
// (16 bits).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/output/device.h"

namespace {

using namespace tolven;
using state::ExitInfo;
using state::UserRecord;

constexpr std::array<std::string_view, 5> kFiles = {"CONFIG.RA", "MODEM.RA", "EXITINFO.BBS", "DORINFO1.DEF",
                                                    "LIMITS.RA"};
constexpr std::size_t kExitInfoFile = 2;

void Check(bool holds) {
  if (!holds) std::abort();
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint16_t Word() {
    std::uint16_t w = 0;
    if (at_ < size_) w = data_[at_++];
    if (at_ < size_) w = static_cast<std::uint16_t>(w | (data_[at_++] << 8));
    return w;
  }
  std::string_view Bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    const std::string_view bytes(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return bytes;
  }
  bool AtEnd() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The fields the door itself changes in the drop file it writes back.
bool SetByDoor(std::size_t offset) {
  const auto within = [offset](std::size_t at, std::size_t size) { return offset >= at && offset < at + size; };
  return within(ExitInfo::timeLeft.at, 2) || within(ExitInfo::downloadLimit.at, 2) ||
         within(ExitInfo::writtenAt.at, 6) || within(ExitInfo::user.at + UserRecord::security.at, 2);
}

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  ResetRuntimeState();
  platform::FakeClock clock;
  platform::SetClock(&clock);

  Input input(data, size);
  std::array<std::string_view, kFiles.size()> contents{};
  std::array<bool, kFiles.size()> present{};
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    const std::uint16_t length = input.AtEnd() ? 0xFFFF : input.Word();
    present[i] = length != 0xFFFF;
    if (present[i]) {
      contents[i] = input.Bytes(length);
      scratch.Write(kFiles[i], contents[i]);
    } else {
      scratch.Remove(kFiles[i]);
    }
  }
  const std::uint16_t level = input.Word();

  state::Door.StartDir = scratch.Dos();
  state::Door.StartDirPlain = scratch.Dos();
  state::Door.ProgramDir = scratch.Dos();
  state::Door.BbsState = state::BbsKind::RA;
  const std::string exitInfoPath = platform::dos::ExpandPath(scratch.DosPath("EXITINFO.BBS"));
  state::Drop.ExitInfoPath = std::string_view(exitInfoPath);
  bbsfiles::SetConfigDefaults();
  state::Drop.AnsiMode = true;
  // Messages about missing files go to the local screen only.
  output::InstallOutputDevice();

  bool writtenBack = false;
  fuzz::RunUntilEnd([&] {
    bbsfiles::ReadBbsConfig();
    if (state::Door.BbsState != state::BbsKind::RA) return;
    doorrun::ReadExitInfo();
    doorrun::ReadDorInfo();
    bbsfiles::ApplySecurityLevel(level);
    // Only a drop file of this run is written to.
    if (state::Drop.ExitInfoPath != std::string_view(exitInfoPath)) return;
    doorrun::WriteExitInfo();
    writtenBack = true;
  });

  if (writtenBack) {
    const std::string_view before = contents[kExitInfoFile];
    const std::string after = ReadBack(scratch.Path("EXITINFO.BBS"));
    Check(after.size() == std::max<std::size_t>(before.size(), ExitInfo::kSize));
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i < ExitInfo::kSize && SetByDoor(i)) continue;
      const char original = i < before.size() ? before[i] : '\0';
      Check(after[i] == original);
    }
  }
  ResetRuntimeState();
  return 0;
}
