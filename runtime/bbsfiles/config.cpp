#include "runtime/bbsfiles/config.h"

#include <string_view>

#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/output/device.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "util/text.h"

namespace tolven::bbsfiles {

namespace {

namespace dos = platform::dos;
using doorrun::Door;
using doorrun::Drop;

// Opens `name` in the start directory, else `fallbackName` in the BBS system directory.
bool OpenFromStartOrSystemDir(dos::File& file, std::string_view name, std::string_view fallbackName,
                              std::uint16_t recordSize) {
  if (file.Open(util::Concat(Door.StartDir, name), dos::kReadDenyWrite, recordSize) == dos::Error::Ok) return true;
  return file.Open(util::Concat(Config.BbsSystemDir, fallbackName), dos::kReadDenyWrite, recordSize) == dos::Error::Ok;
}

// Reads up to `size` bytes from the start of the file; a shorter file leaves the rest as it was.
void ReadPrefix(dos::File& file, std::uint8_t* into, std::size_t size) {
  dos::OrRunError(file.ReadBytes(into, size));
  dos::OrRunError(file.Close());
}

}  // namespace

void SetConfigDefaults() {
  Config.ConfigRead = false;
  Config.bbsConfig.clear();
  Config.modemConfig.clear();
  Config.bbsConfig.set(BbsConfig::logFileName, util::Concat(Door.ProgramDir, "BOLK.LOG"));
  for (const std::uint16_t at : kConfigDefaultsSeven) Config.bbsConfig.bytes[at] = 7;
  for (const std::uint16_t at : kConfigDefaultsFifteen) Config.bbsConfig.bytes[at] = 15;
}

ConfigRaRead ReadBbsConfig() {
  ConfigRaRead read;
  Config.BbsSystemDir = util::DirWithSlash(dos::GetEnv("RA"));

  dos::File file;
  if (OpenFromStartOrSystemDir(file, "Config.Ra", "Config.RA", 1)) {
    ReadPrefix(file, Config.bbsConfig.data(), BbsConfig::kSize);
    Config.ConfigRead = true;
  } else {
    output::WriteLn("\xFE Error opening CONFIG.RA!");
    ReportFileFailure();
  }

  Config.BbsSystemDir = util::DirWithSlash(Config.bbsConfig.get(BbsConfig::systemPath));
  if (!Config.bbsConfig.get(BbsConfig::multiLine))
    read.exitInfoPath = std::string_view(dos::ExpandPath(util::Concat(Config.BbsSystemDir, "EXITINFO.BBS")));
  if (Config.bbsConfig.get(BbsConfig::version) < 0x200) read.bbsState = doorrun::BbsKind::None;
  return read;
}

void ReadModemConfig() {
  dos::File file;
  if (!OpenFromStartOrSystemDir(file, "Modem.Ra", "Modem.RA", 1)) {
    output::WriteLn("\xFE Error opening MODEM.RA");
    return;
  }
  ReadPrefix(file, Config.modemConfig.data(), ModemConfig::kSize);
}

void ApplySecurityLevel(std::uint16_t level) {
  const auto& exitInfo = Drop.exitInfo;
  dos::File file;
  if (OpenFromStartOrSystemDir(file, "LIMITS.RA", "LIMITS.RA", LimitsEntry::kSize)) {
    LimitsEntry best;
    LimitsEntry entry;
    // No further once the program has been asked to end: no file of any size holds it up.
    while (!platform::EndRequested()) {
      const std::size_t read = dos::OrRunError(file.Read(entry.data(), 1));
      if (read == 0) break;
      const std::uint16_t entryLevel = entry.get(LimitsEntry::limitLevel);
      if (entryLevel > best.get(LimitsEntry::limitLevel) && entryLevel <= level) best = entry;
    }
    dos::OrRunError(file.Close());

    const std::int32_t dailyMinutes = best.get(LimitsEntry::dailyMinutes);
    const std::int32_t minutesToday = exitInfo.User().get(doorrun::UserRecord::minutesToday);
    doorrun::SetLevelLimits(
        dailyMinutes > minutesToday ? static_cast<std::uint16_t>(dailyMinutes - minutesToday) : std::uint16_t{1},
        best.get(DownloadLimitFor(exitInfo.get(doorrun::ExitInfo::baud))));
  }
  doorrun::SetSecurity(level);
}

}  // namespace tolven::bbsfiles
