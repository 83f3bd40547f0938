/*
 * Decides from the command line whether the program answers the sysop and ends, or runs as a door.
 * main calls RunSysopOption before anything else: a returned value becomes the exit code at once,
 * and an empty result lets the door run start. Since main tests for the presence of a value, an
 * exit code of 0 ends the program just as 1 does. The help and version texts are printed here,
 * while the check is handed to CheckSetup.
 */
#include "door/sysop_options.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "door/driver.h"
#include "door/setup_check.h"
#include "runtime/doorrun/board_drop_file.h"
#include "tolven_version.h"

namespace tolven::door {
namespace {

// One literal joined from adjacent pieces, so the view covers all of it and its data ends in a
// null character, which the fputs below relies on. The variables, keys, file names and exit codes
// in it are implemented elsewhere; a change there has to be carried over by hand.
constexpr std::string_view kHelp =
    "usage: tolven [/S]...          the door, as the board starts it in the node's directory\n"
    "       tolven --check [/N:n]   what a start in this directory (on node n) would use, and what\n"
    "                               stops it\n"
    "       tolven --help | --version\n"
    "\n"
    "tolven is a last-callers door for Remote Access 2.x boards. /S (or /s) shows the statistics\n"
    "screen after the list, once each time it is given; other arguments of the board are ignored.\n"
    "The options above count only as the one argument (--check also with the node argument /N:n\n"
    "a board passes).\n"
    "\n"
    "Where it looks:\n"
    "  CONFIG.RA      in the current (node) directory, else in $RA\n"
    "  drop files     EXITINFO.BBS and DORINFO1.DEF: in the node directory on a multi-line board,\n"
    "                 in the system directory (the system path of CONFIG.RA) on a single-line one\n"
    "  LASTCALL.BBS   USERON.BBS and the language files: in the system directory\n"
    "  TOLVEN.CTL     beside the program file (read); TOLVEN.DAT is kept there (written)\n"
    "  log            the log file named in CONFIG.RA, else BOLK.LOG beside the program\n"
    "  no CONFIG.RA   the board's DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or CHAIN.TXT in the node\n"
    "                 directory, and the door's own settings in DOOR.CFG beside the program\n"
    "\n"
    "Environment:\n"
    "  RA             the board's system directory (a Linux or a DOS path)\n"
    "  DOOR_COMn      the caller's link on COMn: stdio (default) | fd:N | tcp:HOST:PORT | /dev/... |\n"
    "                 door32 | door32:PATH | connect:HOST:PORT; suffixes ,auto ,utf8 ,xterm ,telnet\n"
    "                 (,auto asks the caller's terminal; ,telnet on connect: only)\n"
    "  DOOR_PROBE_WAIT  milliseconds an ,auto link waits for the terminal's answers (default 2000)\n"
    "  DOOR_DROP      without CONFIG.RA: the caller's drop file (a DOS or Linux path)\n"
    "  DOOR_SETTINGS  the door's settings file instead of DOOR.CFG (the list's options; without\n"
    "                 CONFIG.RA also the board's settings)\n"
    "  DOOR_NODE      the node where the drop file and an argument /N:n name none (else SBBSNNUM)\n"
    "  DOOR_DRIVE_x   the Linux directory of DOS drive x (A to Y); Z: is the Linux root\n"
    "  DOOR_CONSOLE   tty or none: the sysop's screen on this terminal, or no local screen\n"
    "  DOOR_CONSOLE_DIR  where the door offers its console to tolven-console\n"
    "  DOOR_SCREEN_DUMP  a file that gets the local screen at the end and on SIGUSR1\n"
    "  COMSPEC        the sysop's DOS shell (default /bin/sh)\n"
    "\n"
    "Sysop's keys (the local keyboard, and tolven-console):\n"
    "  F1 to F7       status pages: caller, history, transfers, system, messages, door, session\n"
    "  F8 F9 F10      an empty status line, the help line, the status line off\n"
    "  Up Down        one minute more, one minute less for the caller\n"
    "  Alt-Q          back to the board           Alt-H  hang up\n"
    "  Alt-L          lock the caller out         Alt-S  a new security level\n"
    "  Alt-J          DOS shell (COMSPEC)         Alt-N  sysop next on or off\n"
    "  Alt-O          paging hours, off or on     Alt-G  51 random characters to the caller\n"
    "  Alt-C Alt-E    nothing in this door (no chat, no user editor)\n"
    "  Alt-F1 to Alt-F10  the board's sysop function-key commands of CONFIG.RA\n"
    "\n"
    "Exit codes: 0 a normal end and every end the door makes itself (carrier lost, time up, a\n"
    "sysop's key); 1 a start that could not happen (no board, no drop file, a board's drop file\n"
    "or the settings file unusable, the caller's link not opened), or TOLVEN.CTL, LASTCALL.BBS\n"
    "or the user file not found; any other: a DOS run-time error (2 file not found, 3 path not\n"
    "found, 5 access denied, 100 read error, 101 write error, 103 file not open, ...), logged\n"
    "with the file's Linux path and the reason.\n"
    "--check exits 0 when the door could run and 1 when not. See tolven(1) and the README.\n";

}  // namespace

std::optional<int> RunSysopOption(const std::vector<std::string>& arguments) {
  // An empty command line is a plain door run. The test also has to come first because front() may
  // not be called on an empty vector.
  if (arguments.empty()) return std::nullopt;
  // Only a view into the first argument, so it is valid as long as the caller's vector is left
  // unchanged.
  const std::string_view option = arguments.front();
  // The check may be told the node as a board tells the door, so that it resolves that start.
  if (option == "--check" && std::all_of(arguments.begin() + 1, arguments.end(),
                                         [](std::string_view a) { return doorrun::IsNodeArgument(a); })) {
    // With --check alone the range tested above is empty, for which all_of is true, so it gets
    // here as well. "--check /S" fails the test, is then stopped by the count of arguments below
    // and starts the door.
    return CheckSetup(stdout);
  }
  // Keeps the other options to a command line of exactly one argument: "--help /S" is taken as a
  // door run.
  if (arguments.size() != 1) return std::nullopt;
  if (option == "--help") {
    // Written with fputs and not printf, so a percent sign in the text would need no doubling.
    std::fputs(kHelp.data(), stdout);
    return 0;
  }
  if (option == "--version") {
    // The door's name is a string_view, so its length is passed as the precision, which printf
    // expects as an int.
    std::printf("tolven %s (%.*s for Remote Access 2.x)\n%s\n", TOLVEN_VERSION, static_cast<int>(kDoorName.size()),
                kDoorName.data(), TOLVEN_BUILD);
    return 0;
  }
  // A single argument that is no option, such as /S, ends up here and goes to the door.
  return std::nullopt;
}

}  // namespace tolven::door
