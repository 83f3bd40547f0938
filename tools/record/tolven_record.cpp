// tolven-record logon|logoff [--keep-calls N] [--keep-days N]: run by a board without RA files
// as its logon (and logoff) event, in the directory where the board leaves the caller's drop
// file (or with DOOR_DROP naming it), keeps the list's call log and user file.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "door/list_settings.h"
#include "platform/console/clock.h"
#include "platform/dos/halt.h"
#include "runtime/bbsfiles/door_settings.h"
#include "runtime/doorrun/board_start.h"
#include "runtime/doorrun/startup.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "tolven_version.h"
#include "tools/record/call_recorder.h"
#include "util/whole_number.h"

namespace {

namespace tools = tolven::tools;
namespace doorrun = tolven::doorrun;
namespace bbsfiles = tolven::bbsfiles;
namespace state = tolven::state;
namespace util = tolven::util;

// Printed through data() with fputs, so it must remain a view of a whole literal with its closing
// zero.
constexpr std::string_view kUsage =
    "usage: tolven-record logon|logoff [--keep-calls N] [--keep-days N] [/N:NODE]\n"
    "Keeps the call log (LASTCALL.BBS) and user file (USERS.BBS) of the tolven door on a board\n"
    "without Remote Access files. Run it as the board's logon event and, where the board has\n"
    "one, as its logoff event, where the board leaves the caller's drop file (DOOR32.SYS,\n"
    "DOOR.SYS, DORINFOn.DEF, CHAIN.TXT) or with DOOR_DROP naming it. The files go into the\n"
    "system_dir of the door's settings (DOOR_SETTINGS, else DOOR.CFG beside this program).\n"
    "  logon          adds the call, and the caller to the user file\n"
    "  logoff         fills in the log-off time of the caller's call on the node\n"
    "  --keep-calls N keeps the last N calls (default 500; 0: all)\n"
    "  --keep-days N  keeps the calls of the last N days (1: today's only; default 0: all)\n"
    "  /N:NODE        the node, where the drop file names none (else DOOR_NODE, SBBSNNUM)\n"
    "  --version      the version of tolven-record\n"
    "Exit codes: 0 done, 1 the drop file, the settings or the files cannot be used, 2 usage.\n";

// Returns the exit code for main to pass on. The text goes to stderr here, while --help prints it
// to stdout and exits with 0.
int Usage(std::string_view problem) {
  std::fprintf(stderr, "tolven-record: %.*s\n", static_cast<int>(problem.size()), problem.data());
  std::fputs(kUsage.data(), stderr);
  return 2;
}

// Zero is a valid count and means no limit, so a bad number has to be told apart by an empty
// optional. The upper bound also keeps the day arithmetic of RecordLogon well within 32 bits.
std::optional<std::uint32_t> Count(std::string_view text) { return util::WholeNumber<std::uint32_t>(text, 0, 1000000); }

int Fail(const std::string& why) {
  std::fprintf(stderr, "tolven-record: %s\n", why.c_str());
  return 1;
}

// The order matters: the runtime is set up first, the list's options are made known before the
// settings file is applied, and the system directory is read only after that. Any problem on the
// way ends the run before the log or user file is touched.
int Record(bool logon, const tools::LogLimits& limits) {
  doorrun::InitRuntime();
  doorrun::PrepareDoorRun();
  // The settings file is the door's: the list's options may stand in it.
  tolven::door::AddListSettings();
  if (!bbsfiles::ApplyDoorSettings()) return Fail(bbsfiles::DoorSettings.fileProblem);
  const doorrun::BoardCallerRead read = doorrun::ReadBoardDrop();
  if (!read.problem.empty()) return Fail(read.problem);

  tools::CallOfNode call;
  call.caller = read.caller;
  // Node 0 means not known, and each source is asked only if the ones before it gave 0: the
  // caller's data, the start of the program, then the drop file's own number. If all give 0, the
  // call is put on node 1.
  std::uint8_t node = read.caller.node;
  if (node == 0) node = doorrun::NodeOfStart();
  if (node == 0) node = read.drop.fileNode;
  call.node = node == 0 ? std::uint8_t{1} : node;
  call.time = tolven::platform::TimeText(false, false).str();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The zone offset is added before dividing, so the day changes at local midnight. At 84600
  // seconds (23:30 UTC) with an offset of 3600, 88200 / 86400 gives day 1, where UTC would still
  // give day 0.
  call.dayNumber = static_cast<std::int32_t>((now + local.tm_gmtoff) / 86400);

  const std::string systemDir = state::Config.BbsSystemDir.str();
  const std::string failed = logon ? tools::RecordLogon(systemDir, call, limits) : tools::RecordLogoff(systemDir, call);
  return failed.empty() ? 0 : Fail(failed);
}

}  // namespace

int main(int argc, char** argv) {
  // Stays empty until a command is seen, which tells "none given" apart from logoff.
  std::optional<bool> logon;
  tools::LogLimits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("tolven-record %s\n", TOLVEN_VERSION);
      return 0;
    }
    if (argument == "logon" || argument == "logoff") {
      // A second command is refused even when it repeats the first.
      if (logon) return Usage("logon or logoff, once");
      logon = argument == "logon";
    } else if (argument == "--keep-calls" || argument == "--keep-days") {
      // The next argument is looked at only if there is one, so an option at the end of the line
      // gets the same message as a bad number.
      const std::optional<std::uint32_t> n = i + 1 < argc ? Count(argv[i + 1]) : std::nullopt;
      if (!n) return Usage(std::string(argument) + " needs a number from 0 to 1000000");
      (argument == "--keep-calls" ? limits.records : limits.days) = *n;
      ++i;
    } else if (!argument.starts_with("/N:") && !argument.starts_with("/n:")) {  // the node, as the door takes it
      // A node argument does not come here: main lets it pass without reading it or handing it to
      // Record.
      return Usage("unknown argument " + std::string(argument));
    }
  }
  if (!logon) return Usage("logon or logoff?");
  // ProgramEnd can be thrown out of the runtime's calls. Caught here, it becomes a message and
  // exit code 1, whatever code it carried.
  try {
    return Record(*logon, limits);
  } catch (const tolven::platform::ProgramEnd& end) {
    return Fail("ended with code " + std::to_string(end.exitCode));
  }
}
