#include "runtime/doorrun/startup.h"
#include "platform/console/console_start.h"
#include "platform/console/run_main.h"
#include "runtime/doorrun/board_start.h"
#include "runtime/doorrun/caller_port.h"

#include <optional>
#include <string>

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/console/sysop_notes.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_driver.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/language_load.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/connect.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/exit_procedure.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "runtime/serial/port.h"
#include "runtime/state/services.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::doorrun {

namespace {

namespace dos = platform::dos;
using state::BbsConfig;
using state::Config;

// The directory part of a full path, up to and including its last backslash.
util::Text DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? util::Text() : util::Text(path.substr(0, slash + 1));
}

// Where the door looked for CONFIG.RA, as Linux paths.
std::string WhereConfigWasLookedFor() {
  const std::string here = dos::CurrentDir();
  const std::optional<std::string> hereOnLinux = dos::ToLinuxPath(here);
  std::string text = "no CONFIG.RA in " + here + (hereOnLinux ? " = " + *hereOnLinux : "");
  const std::string ra = dos::GetEnv("RA");
  if (ra.empty()) return text + ", and RA (the board's system directory) is not set";
  const std::optional<std::string> raOnLinux = dos::ToLinuxPath(ra);
  text += " nor in RA=" + ra;
  if (raOnLinux && *raOnLinux != ra) text += " = " + *raOnLinux;
  return text;
}

void DetectBbs() {
  state::Door.BbsState = state::BbsKind::None;
  if (ConfigPresent()) {
    state::Door.BbsState = state::BbsKind::RA;
    ReadConfigRa();
    ReadProgramSettings();
  } else if (BoardDropPresent()) {
    state::Door.BbsState = state::BbsKind::Board;
    ReadBoardSettings();
  }
  if (state::Door.BbsState == state::BbsKind::None) {
    output::WriteLn(Config.ConfigRead ? " \xFE Incompatible Remote Access version"
                                      : " \xFE No BBS system detected, halting !");
    if (!Config.ConfigRead) platform::NoteForSysop(WhereConfigWasLookedFor(), serial::CallerFd());
    platform::Halt(platform::kStartFailedExitCode);
  }
}

// The screen dump is written after everything else the end does, however the end goes.
struct DumpScreenAtEnd {
  ~DumpScreenAtEnd() { platform::DumpScreenIfAsked(); }
};

util::Text ShellText(std::uint16_t n) { return util::Concat("\r\n", texts::GetText(n), "\r\n"); }

}  // namespace

void InitRuntime() {
  ConnectRuntime();
#ifndef NDEBUG
  state::RequireServicesConnected();
#endif
  platform::SetExitProcedure([](const platform::ProgramEnd& end) {
    const DumpScreenAtEnd dump;
    ExitProcedure(end);
  });
  platform::InstallSignalHandlers();
  state::Door.ProgramDir = DirectoryOf(dos::ProgramFile());
  state::Door.StartDirPlain = std::string_view(dos::CurrentDir());
  state::Door.StartDir = util::DirWithSlash(state::Door.StartDirPlain);
  input::InitHotKeys();
  input::Watch.TimeFrozen = false;
  state::Drop.ComPort = 0;
  state::Door.NodeNumber = 1;
}

void PrepareDoorRun() {
  state::Drop.ExitInfoRead = false;
  state::Drop.DorInfoRead = false;
  state::Drop.DorInfoProblem.clear();
  state::Drop.ExitInfoPath = std::string_view(dos::ExpandPath(util::Concat(state::Door.StartDir, "EXITINFO.BBS")));
  state::Drop.exitInfo.clear();
  bbsfiles::SetConfigDefaults();
  state::Drop.AnsiMode = true;
}

bool ConfigPresent() {
  return dos::FindFirst("Config.RA") || dos::FindFirst(util::DirWithSlash(dos::GetEnv("RA")).str() + "Config.RA");
}

void ReadConfigRa() {
  const bbsfiles::ConfigRaRead read = bbsfiles::ReadBbsConfig();
  if (!read.exitInfoPath.empty()) state::Drop.ExitInfoPath = read.exitInfoPath;
  state::Door.BbsState = read.bbsState;
  if (state::Door.BbsState != state::BbsKind::None) bbsfiles::ReadModemConfig();
}

void SetBbsKind(state::BbsKind kind) { state::Door.BbsState = kind; }

void StartDoor() {
  PrepareDoorRun();
  DetectBbs();

  platform::SetDirectVideo(Config.bbsConfig.get(BbsConfig::directWrite) && !platform::Utilities.MultitaskerPresent);
  platform::SetCheckSnow(Config.bbsConfig.get(BbsConfig::snowCheck));

  if (state::Door.DoorStarted) return;
  state::Door.DoorStarted = true;

  platform::SetTextAttr(7);
  output::Emulation.SentAttr = 7;
  platform::ClrScr();

  if (state::Door.BbsState == state::BbsKind::RA) {
    ReadExitInfo();
    ReadDorInfo();
    bbsfiles::FindNode();
  } else if (state::Door.BbsState == state::BbsKind::Board) {
    ReadBoardCaller();
    bbsfiles::FindNode();
  }
  bbsfiles::LoadLanguage();
  state::Door.ShellLeaveText = ShellText(texts::kTextShellLeave);
  state::Door.ShellBackText = ShellText(texts::kTextShellBack);

  state::Door.LocalMode = state::Drop.exitInfo.get(state::ExitInfo::baud) == 0;
  if (!state::Door.LocalMode && !state::Drop.exitInfo.User().get(state::UserRecord::name).empty()) {
    // The port number is 16 bits wide: COM0 (or no port line) asks the driver for port
    // FFFFh, which it does not serve, so the missing port is reported like a missing driver.
    serial::SetPortNumber(static_cast<std::uint16_t>(state::Drop.ComPort - 1));
    if (state::Drop.ComPort == 0) serial::SetPortProblem(state::Drop.DorInfoProblem);
    OpenCallerPort();
    if (serial::Serial.PortNumber == serial::kNoPort) state::Door.LocalMode = true;
  }
  // The sysop's console comes up once it is known which terminal, if any, the caller is on:
  // a caller on this very terminal (a stdio link) must never see the sysop's screen. The
  // socket comes first, so that a reason it cannot be offered is not drawn over.
  platform::SetDoorActivitySource([] {
    return platform::DoorActivity{.caller = state::Drop.exitInfo.User().get(state::UserRecord::name).str(),
                                  .activity = bbsfiles::Node.Activity,
                                  .minutesLeft = state::Drop.exitInfo.get(state::ExitInfo::timeLeft)};
  });
  platform::StartConsoleSocket(state::Door.NodeNumber);
  platform::StartConsole(serial::CallerFd());

  output::InstallOutputDevice();
  input::DoorRunWatch();
  input::RedrawStatusPage(state::Drop.exitInfo.get(state::ExitInfo::statusPage));
  input::HotKeys.TimeWarningHook = input::DefaultTimeWarningHook;
  input::HotKeys.InactivityHook = input::DefaultInactivityHook;
  // A caller who takes no output keeps the watch running, so time and the sysop still rule.
  platform::SetSendWaitHook([] { input::PollInput(); });
  bbsfiles::SetActivity("Using a door created with BOLK v3.00");
  TakeEmulationFromUser();
  output::ClearScreen();
}

}  // namespace tolven::doorrun
