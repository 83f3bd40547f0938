/*
 * Fills the board's configuration records from disk and works out a caller's limits from a
 * security level. SetConfigDefaults comes first, since reading CONFIG.RA overlays only as many
 * bytes as the file has. ReadBbsConfig then settles BbsSystemDir, where the readers of MODEM.RA
 * and LIMITS.RA look when the start directory has no such file, so it has to run before them.
 */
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
using state::Door;
using state::Drop;

// Opens `name` in the start directory, else `fallbackName` in the BBS system directory.
bool OpenFromStartOrSystemDir(dos::File& file, std::string_view name, std::string_view fallbackName,
                              std::uint16_t recordSize) {
  // Any failure to open here, not just a missing file, leads to the second try.
  if (file.Open(util::Concat(Door.StartDir, name), dos::kReadDenyWrite, recordSize) == dos::Error::Ok) return true;
  return file.Open(util::Concat(state::Config.BbsSystemDir, fallbackName), dos::kReadDenyWrite, recordSize) ==
         dos::Error::Ok;
}

// Reads up to `size` bytes from the start of the file; a shorter file leaves the rest as it was.
void ReadPrefix(dos::File& file, std::uint8_t* into, std::size_t size) {
  dos::OrRunError(file.ReadBytes(into, size));
  dos::OrRunError(file.Close());
}

}  // namespace

void SetConfigDefaults() {
  state::Config.ConfigRead = false;
  state::Config.bbsConfig.clear();
  state::Config.modemConfig.clear();
  state::Config.bbsConfig.set(state::BbsConfig::logFileName, util::Concat(Door.ProgramDir, "BOLK.LOG"));
  for (const std::uint16_t at : state::kConfigDefaultsSeven) state::Config.bbsConfig.bytes[at] = 7;
  for (const std::uint16_t at : state::kConfigDefaultsFifteen) state::Config.bbsConfig.bytes[at] = 15;
}

ConfigRaRead ReadBbsConfig() {
  ConfigRaRead read;
  // The record is not read yet, so the RA variable has to say where CONFIG.RA may be.
  state::Config.BbsSystemDir = util::DirWithSlash(dos::GetEnv("RA"));

  dos::File file;
  if (OpenFromStartOrSystemDir(file, "Config.Ra", "Config.RA", 1)) {
    ReadPrefix(file, state::Config.bbsConfig.data(), state::BbsConfig::kSize);
    state::Config.ConfigRead = true;
  } else {
    output::WriteLn("\xFE Error opening CONFIG.RA!");
    ReportFileFailure();
  }

  // The path in the record now replaces the one from RA; exitInfoPath below is built from it, so
  // this has to come first.
  state::Config.BbsSystemDir = util::DirWithSlash(state::Config.bbsConfig.get(state::BbsConfig::systemPath));
  if (!state::Config.bbsConfig.get(state::BbsConfig::multiLine))
    read.exitInfoPath = std::string_view(dos::ExpandPath(util::Concat(state::Config.BbsSystemDir, "EXITINFO.BBS")));
  if (state::Config.bbsConfig.get(state::BbsConfig::version) < 0x200) read.bbsState = state::BbsKind::None;
  return read;
}

void ReadModemConfig() {
  dos::File file;
  // A failure here goes to the screen only, with no log line, and modemConfig keeps what it held.
  if (!OpenFromStartOrSystemDir(file, "Modem.Ra", "Modem.RA", 1)) {
    output::WriteLn("\xFE Error opening MODEM.RA");
    return;
  }
  ReadPrefix(file, state::Config.modemConfig.data(), state::ModemConfig::kSize);
}

// Takes the entry with the highest level that is not above the caller's: with entries for 10, 50
// and 100, level 60 gets the limits of 50. The entries may stand in any order, since the whole
// file is read.
void ApplySecurityLevel(std::uint16_t level) {
  const auto& exitInfo = Drop.exitInfo;
  dos::File file;
  if (OpenFromStartOrSystemDir(file, "LIMITS.RA", "LIMITS.RA", state::LimitsEntry::kSize)) {
    state::LimitsEntry best;
    state::LimitsEntry entry;
    // No further once the program has been asked to end: no file of any size holds it up.
    while (!platform::EndRequested()) {
      const std::size_t read = dos::OrRunError(file.Read(entry.data(), 1));
      if (read == 0) break;
      const std::uint16_t entryLevel = entry.get(state::LimitsEntry::limitLevel);
      // The strict comparison keeps the first of two entries with the same level.
      if (entryLevel > best.get(state::LimitsEntry::limitLevel) && entryLevel <= level) best = entry;
    }
    dos::OrRunError(file.Close());

    const std::int32_t dailyMinutes = best.get(state::LimitsEntry::dailyMinutes);
    const std::int32_t minutesToday = exitInfo.User().get(state::UserRecord::minutesToday);
    // Minutes already used today come off the allowance: 60 less 45 leaves 15. With 70 used the
    // result is 1, since a difference of -10 would turn into 65526 in the unsigned type.
    state::SetLevelLimits(
        dailyMinutes > minutesToday ? static_cast<std::uint16_t>(dailyMinutes - minutesToday) : std::uint16_t{1},
        best.get(state::DownloadLimitFor(exitInfo.get(state::ExitInfo::baud))));
  }
  // The level is set even when LIMITS.RA could not be opened; the time and download limits then
  // stay as they were.
  state::SetSecurity(level);
}

}  // namespace tolven::bbsfiles
