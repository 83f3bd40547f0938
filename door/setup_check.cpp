// The set-up check resolves each thing through the same functions the start uses (the
// program and start directories, CONFIG.RA, the drop-file directory, the node, the link, the
// control file, the log), but only ever looks at files: every file is examined before the
// runtime reads it, and nothing is opened for writing, created or locked for longer than a
// read.
#include "door/setup_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "door/call_log.h"
#include "door/caller_table.h"
#include "door/control_file.h"
#include "door/list_settings.h"
#include "door/records.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_select.h"
#include "runtime/bbsfiles/bbs_log.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/bbsfiles/door_settings.h"
#include "runtime/bbsfiles/language_load.h"
#include "runtime/bbsfiles/node_files.h"
#include "runtime/doorrun/board_start.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/startup.h"
#include "runtime/state/user_record.h"
#include "tolven_version.h"
#include "util/text.h"

namespace tolven::door {
namespace {

namespace dos = platform::dos;
using state::BbsConfig;
using state::Config;
using state::Door;
using state::Drop;
using state::ExitInfo;
using state::UserRecord;

// Only a Problem raises the count that decides the verdict and the exit code of CheckSetup; a
// Warning is printed and changes nothing else.
enum class Severity { Problem, Warning };

// Prints the report line by line and counts the problems on the way. The stream is borrowed from
// the caller of CheckSetup and is not closed here.
class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}

  // The label is padded to 13 columns and never cut, so a longer one pushes its text to the right.
  // An empty label gives a continuation line, its text under that of the line above. The precision
  // arguments are needed because a string_view need not end in a null character.
  void Line(std::string_view what, std::string_view text) {
    std::fprintf(out_, "  %-13.*s %.*s\n", Size(what), what.data(), Size(text), text.data());
  }
  void Flag(Severity severity, std::string_view what, std::string_view why) {
    if (severity == Severity::Problem) ++problems_;
    std::fprintf(out_, "%s: %.*s: %.*s\n", severity == Severity::Problem ? "problem" : "warning", Size(what),
                 what.data(), Size(why), why.data());
  }
  // The path's line when it can be used so (with `detail` after it), else the flag and false.
  bool Path(std::string_view what, std::string_view dosName, dos::PathUse use, std::string_view detail = {},
            Severity severity = Severity::Problem) {
    // The check tells its result through `problem`: empty means the path can be used as asked.
    const dos::PathCheck check = dos::CheckPath(dosName, use);
    const std::string where = dos::DescribePath(check.dosPath, check.linuxPath);
    if (!check.problem.empty()) {
      // False comes back for a warning as well as for a problem. The severity decides only about
      // the count, so a caller can fall back to another file on either.
      Flag(severity, what, where + ": " + check.problem);
      return false;
    }
    if (detail.empty()) {
      Line(what, where);
    } else {
      // A detail in parentheses follows after a space, any other after a colon: a count gives
      // "<path>: 12 users", a remark gives "<path> (the last resort)".
      Line(what, where + (detail.starts_with('(') ? " " : ": ") + std::string(detail));
    }
    return true;
  }
  // Runs one of the runtime's reads; a run-time error it ends in is flagged with the file.
  bool Reads(std::string_view what, const std::function<void()>& readFile) {
    // The runtime's read functions report a failure by throwing ProgramEnd, which in a door run
    // would end the program. Caught here, it becomes one problem line and the check goes on with
    // the next item. Other exceptions are not caught.
    try {
      readFile();
      return true;
    } catch (const platform::ProgramEnd& end) {
      Flag(Severity::Problem, what,
           "reading it fails with run-time error " + std::to_string(end.exitCode) + ": " +
               dos::DescribeFailure(dos::LastFileFailure()));
      return false;
    }
  }
  int Problems() const { return problems_; }

 private:
  // printf takes the precision of %.*s as an int, not as a size_t.
  static int Size(std::string_view text) { return static_cast<int>(text.size()); }
  std::FILE* out_;
  int problems_ = 0;
};

// For display only: the problem found by the check is dropped, so a path that is not there still
// gets its DOS and Linux names.
std::string OnLinux(std::string_view dosPath) {
  const dos::PathCheck check = dos::CheckPath(dosPath, dos::PathUse::CreateInDir);
  return dos::DescribePath(check.dosPath, check.linuxPath);
}

// Drives A: to Y: that DOOR_DRIVE_x maps, and Z:, the Linux root.
void CheckDrives(Report& report) {
  report.Line("drive Z:", "/ (the Linux root)");
  for (char letter = 'A'; letter <= 'Y'; ++letter) {
    const std::string variable = std::string("DOOR_DRIVE_") + letter;
    const std::string root = dos::GetEnv(variable);
    // An unset drive gets no line at all; the report lists just the letters that the environment
    // maps.
    if (root.empty()) continue;
    const std::string drive = std::string(1, letter) + ":";
    // The root of the drive is looked up, as in "C:\", and only its existence counts. A missing
    // directory is a warning here; when a file of the start lies on that drive, the check of that
    // file raises the problem.
    if (!dos::CheckPath(drive + "\\", dos::PathUse::CreateInDir).exists) {
      report.Flag(Severity::Warning, "drive " + drive, variable + "=" + root + ": no such directory");
    } else {
      report.Line("drive " + drive, root + " (" + variable + ")");
    }
  }
}

void ShowSettings(Report& report, const std::vector<bbsfiles::SettingValue>& values) {
  for (const bbsfiles::SettingValue& value : values) {
    report.Line("setting", value.name + " = " + value.value + " (" + value.source + ")");
  }
}

// The link of a call: the port the drop file names and what DOOR_COMn makes of it.
void CheckLinkOf(Report& report, std::uint8_t comPort) {
  // The drop file counts ports from 1 and CheckLink from 0, so COM1 is passed as 0 and COM2 as 1.
  const platform::port::LinkCheck link = platform::port::CheckLink(static_cast<std::uint16_t>(comPort - 1));
  if (link.problem.empty()) {
    report.Line("link", "COM" + std::to_string(comPort) + ": " + link.link);
  } else {
    report.Flag(Severity::Problem, "link", "COM" + std::to_string(comPort) + ": " + link.link + ": " + link.problem);
  }
}

// A board without CONFIG.RA: the door's settings, each with where it came from, and the caller
// from the board's drop file, each value with its line.
bool CheckBoard(Report& report) {
  // The result says whether a board was found, not whether everything about it is in order. On
  // false CheckSetup leaves out the language and the call log; a bad link still returns true and
  // shows in the problem count.
  report.Line("board", "no CONFIG.RA: the door's own settings and the board's drop file");
  const std::string settings = bbsfiles::DoorSettingsPath();
  // This has to run before the lines below, which print the file, the values and the problem it
  // leaves in DoorSettings.
  if (!bbsfiles::ApplyDoorSettings()) {
    report.Flag(Severity::Problem, "settings", bbsfiles::DoorSettings.fileProblem);
    return false;
  }
  // An empty file name after a successful read means that no settings file exists, which is
  // allowed; the line then shows the path that was tried.
  report.Line("settings", bbsfiles::DoorSettings.file.empty() ? OnLinux(settings) + ": not there, built-in defaults"
                                                              : OnLinux(bbsfiles::DoorSettings.file));
  ShowSettings(report, bbsfiles::DoorSettings.values);
  // CheckSetup tests the kind of board after this returns: it runs CheckDropFiles for Remote
  // Access only, since a board's drop file is dealt with here, and it words the origin of the log
  // file by it.
  doorrun::SetBbsKind(state::BbsKind::Board);

  const std::string exitInfo = util::Concat(Door.StartDir, "EXITINFO.BBS").str();
  // The file is optional on such a board, so its absence is not mentioned. When it is there it
  // must be writable too, because the caller is written back to it.
  if (dos::FindFirst(exitInfo)) {
    report.Path("EXITINFO.BBS", exitInfo, dos::PathUse::ReadWrite, "(the caller, written back at the end)");
  }
  const doorrun::BoardCallerRead read = doorrun::ReadBoardDrop();
  if (!read.problem.empty()) {
    report.Flag(Severity::Problem, "drop file", read.problem);
    return false;
  }
  const doorrun::BoardCaller& caller = read.caller;
  report.Line("drop file", OnLinux(read.drop.path) + " (" + std::string(doorrun::FormatName(*read.drop.format)) +
                               ", left as it is)");
  // The empty label sets each value of the caller as a continuation under the drop file's line.
  for (const auto& [value, source] : caller.sources) report.Line("", value + " (" + source + ")");
  // 0 stands for "no node named", and each source is asked only while the node is still 0: the
  // drop file's contents, then the start's argument or environment, then the number in the drop
  // file's name, then 1. With 0 in the contents, nothing from the start and 3 in the name, the
  // line reads "3 (the drop file's name)". The order of the tests is the order of precedence.
  std::uint8_t node = caller.node;
  std::string nodeSource = "the drop file";
  if (node == 0 && (node = doorrun::NodeOfStart()) != 0) nodeSource = "/N:n, DOOR_NODE or SBBSNNUM";
  if (node == 0 && (node = read.drop.fileNode) != 0) nodeSource = "the drop file's name";
  if (node == 0) {
    node = 1;
    nodeSource = "default";
  }
  report.Line("node", std::to_string(node) + " (" + nodeSource + ")");
  const bool linkSet =
      !dos::GetEnv(platform::port::LinkVariable(static_cast<std::uint16_t>(caller.comPort - 1))).empty();
  // A local call needs no link, but when the DOOR_COMn variable of its port is set, the link is
  // checked all the same.
  if (caller.local && !linkSet) {
    report.Line("link", "none: a local call");
  } else {
    // Must come before CheckLinkOf, so that the check sees the link of the DOOR32.SYS file. A
    // DOOR_COMn variable that is set takes precedence over it.
    if (*read.drop.format == doorrun::DropFormat::Door32 && !linkSet)
      platform::port::UseDoor32ForUnsetLink(read.drop.path);
    CheckLinkOf(report, caller.comPort);
  }
  return true;
}

// CONFIG.RA where the start reads it: the start directory, else the RA directory.
bool CheckConfig(Report& report) {
  const std::string ra = dos::GetEnv("RA");
  report.Line("RA", ra.empty() ? "not set" : OnLinux(util::DirWithSlash(ra).str()));
  // CONFIG.RA wins: a board's drop file is considered only when there is no CONFIG.RA in either
  // place. With neither of them the next test reports the problem.
  if (!doorrun::ConfigPresent() && doorrun::BoardDropPresent()) return CheckBoard(report);
  if (!doorrun::ConfigPresent()) {
    report.Flag(Severity::Problem, "CONFIG.RA",
                "not found in the start directory " + OnLinux(Door.StartDir.str()) +
                    (ra.empty() ? ", and RA is not set" : " nor in the RA directory"));
    return false;
  }
  const std::string here = util::Concat(Door.StartDir, "Config.Ra").str();
  const std::string atRa = util::DirWithSlash(ra).str() + "Config.RA";
  // ConfigPresent has already said that one of the two exists, so when the start directory has
  // none it is the one in the RA directory.
  const std::string config = dos::FindFirst(here) ? here : atRa;
  // The path is examined before the read, so a file that cannot be opened is reported with its
  // reason and not as a run-time error.
  if (!report.Path("CONFIG.RA", config, dos::PathUse::Read)) return false;
  if (!report.Reads("CONFIG.RA", doorrun::ReadConfigRa)) return false;
  const std::uint16_t version = Config.bbsConfig.get(BbsConfig::version);
  if (version < 0x200) {
    // The version holds the major number in the high byte and the minor in the low byte, so 0x200
    // is 2.00. The minor is padded to two digits: 0x0105 gives 1 and 5 and prints as "1.05", not
    // "1.5".
    report.Flag(Severity::Problem, "CONFIG.RA",
                "version " + std::to_string(version >> 8) + "." +
                    util::PadLeftWith(util::NumText(version & 0xFF), 2, '0').str() +
                    ": the door needs Remote Access 2.00 or later");
    return false;
  }
  // From here on a failed check no longer ends the function. The board is found, and the later
  // checks can still add their own lines.
  report.Path("system dir", Config.BbsSystemDir.str(), dos::PathUse::CreateInDir, "(system path of CONFIG.RA)");
  report.Path("MODEM.RA", Config.BbsSystemDir.str() + "MODEM.RA", dos::PathUse::Read, {}, Severity::Warning);
  ShowSettings(report, bbsfiles::ConfigRaValues());
  // The list's options come from the door's settings file beside CONFIG.RA too.
  if (!bbsfiles::ApplyProgramSettings()) {
    // Counts as a problem, yet the function still returns true, so the drop files and the language
    // are checked in the same run.
    report.Flag(Severity::Problem, "settings", bbsfiles::DoorSettings.fileProblem);
  } else if (!bbsfiles::DoorSettings.file.empty()) {
    report.Line("settings", OnLinux(bbsfiles::DoorSettings.file) + " (the list's options)");
    ShowSettings(report, bbsfiles::DoorSettings.values);
  }
  return true;
}

// The drop files where the set-up says, the node and the caller's link.
void CheckDropFiles(Report& report) {
  // Needs the CONFIG.RA that CheckConfig has read: the multi-line flag comes from it, and it
  // decides which directory the drop files are expected in.
  const bool multiLine = Config.bbsConfig.get(BbsConfig::multiLine);
  report.Line("set-up", multiLine ? "multi-line: the drop files are read from the start directory"
                                  : "single-line: the drop files are read from the system directory");
  const std::string exitInfo = Drop.ExitInfoPath.str();
  if (!report.Path("EXITINFO.BBS", exitInfo, dos::PathUse::ReadWrite)) {
    const std::string inStart = util::Concat(Door.StartDir, "EXITINFO.BBS").str();
    // The hint is given only when the start directory really is another directory. Both paths are
    // expanded before they are compared, so two spellings of one path do not count as two places.
    if (!multiLine && dos::ExpandPath(inStart) != dos::ExpandPath(exitInfo) && dos::FindFirst(inStart)) {
      report.Line("", "(there is one in the start directory: a single-line board reads it from the system directory)");
    }
    // Without EXITINFO.BBS there is no caller and no speed, on which all the checks below depend.
    return;
  }
  if (!report.Reads("EXITINFO.BBS", doorrun::ReadExitInfo)) return;
  const auto user = Drop.exitInfo.User();
  const std::uint16_t baud = Drop.exitInfo.get(ExitInfo::baud);
  const std::string caller = user.get(UserRecord::name).str();
  report.Line("", (baud == 0 ? std::string("a local call") : "a remote call at " + std::to_string(baud) + " bps") +
                      " by " + (caller.empty() ? std::string("(no name)") : caller));

  // A speed alone does not make a remote call: 9600 bps with an empty name is treated as not
  // remote, and the link line then says that the drop file names no caller.
  const bool remote = baud != 0 && !caller.empty();
  // Checked directly and not through report.Path, because the same missing file is a problem for a
  // remote call and an ordinary line for a local one.
  const dos::PathCheck dorInfo = dos::CheckPath(doorrun::DorInfoPath(), dos::PathUse::Read);
  const std::string where = dos::DescribePath(dorInfo.dosPath, dorInfo.linuxPath);
  if (!dorInfo.problem.empty()) {
    if (remote) {
      report.Flag(Severity::Problem, "DORINFO1.DEF",
                  where + ": " + dorInfo.problem + " (a remote call needs its COM port)");
    } else {
      report.Line("DORINFO1.DEF", where + ": not there (a local call needs none)");
    }
  } else if (report.Reads("DORINFO1.DEF", doorrun::ReadDorInfo)) {
    // Port 0 after the read means that the file gave no usable COM port, and DorInfoProblem holds
    // the reason.
    if (remote && Drop.ComPort == 0) {
      report.Flag(Severity::Problem, "DORINFO1.DEF", Drop.DorInfoProblem);
    } else {
      report.Line("DORINFO1.DEF", where + ": COM" + std::to_string(Drop.ComPort));
    }
  }

  // Comes before the lines below, which show the node number and whether the caller's record was
  // found. A read that fails is flagged and the node line is still printed.
  report.Reads("USERON.BBS", bbsfiles::FindNode);
  report.Line("node", std::to_string(Door.NodeNumber) + (bbsfiles::Node.NodeRecordFound
                                                             ? " (the caller's record in USERON.BBS)"
                                                             : " (the caller is not in USERON.BBS)"));
  // The file is written only when the caller has a record in it, so write access is of no interest
  // otherwise.
  if (bbsfiles::Node.NodeRecordFound) {
    report.Path("USERON.BBS", bbsfiles::UserOnPath().str(), dos::PathUse::ReadWrite,
                "(the caller's record is written back)", Severity::Warning);
  }
  if (multiLine) {
    report.Path("activity", bbsfiles::ActivityDir().str(), dos::PathUse::CreateInDir,
                "(UserDoes." + std::to_string(Door.NodeNumber) + " tells the other nodes what the caller does)",
                Severity::Warning);
  }
  // A remote call with port 0 gets no link line: each way to that state has already been flagged
  // under DORINFO1.DEF.
  if (!remote) {
    report.Line("link", baud == 0 ? "none: a local call" : "none: the drop file names no caller");
  } else if (Drop.ComPort != 0) {
    // The port is not 0 here, so taking 1 off to get CheckLink's zero-based number cannot wrap
    // round.
    const platform::port::LinkCheck link = platform::port::CheckLink(static_cast<std::uint16_t>(Drop.ComPort - 1));
    if (link.problem.empty()) {
      report.Line("link", "COM" + std::to_string(Drop.ComPort) + ": " + link.link);
    } else {
      report.Flag(Severity::Problem, "link",
                  "COM" + std::to_string(Drop.ComPort) + ": " + link.link + ": " + link.problem);
    }
  }
}

// The texts a start would open: the caller's language in LANGUAGE.RA, else language 1, else
// ENGLISH.RAL; with none of them the door runs on its built-in texts.
void CheckLanguage(Report& report) {
  const std::array<util::Text, 2> lists = bbsfiles::LanguageListPaths();
  // The second path is taken without a look when the first is not there; if both are missing, the
  // warning names the second.
  const util::Text& list = dos::FindFirst(lists[0]) ? lists[0] : lists[1];
  if (report.Path("LANGUAGE.RA", list.str(), dos::PathUse::Read, {}, Severity::Warning)) {
    // Language 0, a caller without a choice, counts as language 1. The explicit type is needed for
    // std::max to compare the two as the same type.
    const std::uint8_t caller = std::max<std::uint8_t>(bbsfiles::CallerLanguage(), 1);
    // Whether language `k` would be taken; a step the start falls back from is a warning.
    const auto taken = [&report, caller](std::uint8_t k) {
      const std::string what = "language " + std::to_string(k);
      const std::optional<state::LanguageEntry> entry = bbsfiles::FindLanguageEntry(k);
      if (!entry) {
        report.Flag(Severity::Warning, what, "LANGUAGE.RA has no such entry");
        return false;
      }
      const std::string name = entry->get(state::LanguageEntry::languageName).str();
      return report.Path(what, entry->get(state::LanguageEntry::ralFile).str(), dos::PathUse::Read,
                         name + (k == caller ? " (the caller's language)" : " (instead of the caller's)"),
                         Severity::Warning);
    };
    // The short circuit keeps language 1 from being tried and reported twice. A caller with
    // language 3 gets 3 and, if that fails, 1; a caller with language 1 gets a single try. Either
    // success ends the function before the last resort.
    if (taken(caller) || (caller != 1 && taken(1))) return;
  }
  // Reached when LANGUAGE.RA cannot be read as well as when none of its entries can be taken.
  if (!report.Path(std::string(bbsfiles::kFallbackRalFile), std::string(bbsfiles::kFallbackRalFile), dos::PathUse::Read,
                   "(the last resort)", Severity::Warning)) {
    report.Line("", "(the door would run on its built-in texts)");
  }
}

// TOLVEN.CTL and the user file it names, the call log and the caller table beside the program.
void CheckDoorFiles(Report& report, bool boardFound) {
  // A local object takes the parsed values, so the check leaves the door's own ControlSettings
  // alone.
  ControlSettingsState settings;
  if (report.Path("TOLVEN.CTL", ControlFilePath().str(), dos::PathUse::Read)) {
    // Opening and parsing run inside Reads, so a run-time error in the middle of the file becomes
    // a problem line.
    report.Reads("TOLVEN.CTL", [&settings] {
      dos::TextFile file;
      static_cast<void>(file.OpenRead(ControlFilePath()));
      ControlLines lines = FileLines(file);
      ParseControlLines(lines, settings);
      static_cast<void>(file.Close());
    });
  }
  // The name comes from TOLVEN.CTL; while it is empty there is no user file to look at and no line
  // for one.
  if (!settings.usersFile.empty()) {
    dos::File users;
    std::string count;
    // Opened with the length of a record, the file gives its size in records, which is the number
    // of users. If it does not open, the count stays empty and Path below reports why.
    if (users.Open(settings.usersFile, dos::kReadShared, UserRecord::kSize) == dos::Error::Ok) {
      count = std::to_string(users.Size().value) + " users";
    }
    report.Path("user file", settings.usersFile.str(), dos::PathUse::Read, count);
    if (!settings.excludedName.empty()) report.Line("left out", settings.excludedName.str());
  }

  // The call log lies in the board's system directory, which is known only once a board was found.
  if (boardFound) {
    dos::File log;
    std::string count;
    // Here a record is 118 bytes, so a log of 1180 bytes shows as "10 calls".
    if (log.Open(CallLogPath(), dos::kReadShared, CallRecord::kSize) == dos::Error::Ok) {
      count = std::to_string(log.Size().value) + " calls";
    }
    report.Path("call log", CallLogPath().str(), dos::PathUse::Read, count);
  }

  const std::string table = CallerTablePath().str();
  // A missing table is normal before the first run, so it gets a plain line and no flag.
  if (dos::FindFirst(table)) {
    dos::File entries;
    std::string count;
    if (entries.Open(table, dos::kReadShared, CallerEntry::kSize) == dos::Error::Ok) {
      count = std::to_string(entries.Size().value) + " callers";
    }
    report.Path("TOLVEN.DAT", table, dos::PathUse::Read, count);
  } else {
    report.Line("TOLVEN.DAT", OnLinux(table) + ": not there yet, built from the user file at the first page");
  }
  // Checked even when the table exists, because the temporary file has to be created in the same
  // directory.
  report.Path("door dir", Door.ProgramDir.str(), dos::PathUse::CreateInDir,
              "writable (TOLVEN.DAT is built there through a temporary TOLVEN.$nnn)");
}

}  // namespace

// The order matters: the runtime is set up first, the list's rows are added before any settings
// are read, and PrepareDoorRun comes before the first use of the start and program directories.
int CheckSetup(std::FILE* out) {
  doorrun::InitRuntime();
  AddListSettings();
  doorrun::PrepareDoorRun();
  Report report(out);
  std::fprintf(out, "tolven %s: what a start in this directory would use\n", TOLVEN_VERSION);
  report.Line("program", OnLinux(dos::ProgramFile()));
  report.Line("start dir", OnLinux(Door.StartDir.str()));
  CheckDrives(report);

  const bool boardFound = CheckConfig(report);
  // Uses what CheckConfig has just read. For a board without CONFIG.RA the drop file was already
  // handled inside CheckConfig.
  if (boardFound && Door.BbsState == state::BbsKind::RA) CheckDropFiles(report);
  if (boardFound) CheckLanguage(report);
  // Runs without a board too, so that one report also shows what is wrong with the door's own
  // files.
  CheckDoorFiles(report, boardFound);
  report.Path("log file", bbsfiles::LogFileName().str(), dos::PathUse::Append,
              Config.ConfigRead                        ? "(named in CONFIG.RA)"
              : Door.BbsState == state::BbsKind::Board ? "(log_file of the settings)"
                                                       : "(the default beside the program)",
              Severity::Warning);

  // Warnings do not count: a report with two warnings and no problem still ends in 0.
  if (report.Problems() == 0) {
    std::fputs("The door can run here.\n", out);
    return 0;
  }
  std::fprintf(out, "The door cannot run here: %d problem%s above.\n", report.Problems(),
               report.Problems() == 1 ? "" : "s");
  return 1;
}

}  // namespace tolven::door
