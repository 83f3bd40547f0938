// tolven-sample [OPTIONS] DIR: writes a complete sample Remote Access BBS into DIR, ready for
// the door: a local call of the sysop on a single-line board, or what the options ask for.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "tolven_version.h"
#include "tools/lib/sample_bbs.h"
#include "util/whole_number.h"

namespace {

namespace tools = tolven::tools;
namespace util = tolven::util;

// The ranges and defaults in this text are written by hand. Apart from the COM ports, which the
// assertion below watches, nothing ties them to the option table in main or to SampleOptions, so
// change them together.
constexpr std::string_view kUsage =
    "usage: tolven-sample [--remote BAUD] [--com N] [--nodes N] [--node N] [--name NAME] [--alias ALIAS]\n"
    "                     [--security N] [--minutes N] [--emulation ansi|avatar|ascii] DIR\n"
    "Writes a sample Remote Access BBS (configuration, drop files, call log, user file,\n"
    "language file and the door's TOLVEN.CTL) into DIR.\n"
    "  --remote BAUD  the call is a remote call at BAUD bps (default: a local call)\n"
    "  --com N        the COM port of the remote call, 1 to 8 (default 1)\n"
    "  --nodes N      a multi-line board of N nodes (1 to 32): DIR/NODE1 .. DIR/NODEN, each\n"
    "                 with the drop files of a call on that node\n"
    "  --node N       on a single-line board, the node the call is on (default 1)\n"
    "  --name NAME    the caller's name (default the sysop's, Erik Tolven); with --nodes, node 1's\n"
    "  --alias ALIAS  the caller's alias (default Sysop)\n"
    "  --security N   the caller's security level, 0 to 65535 (default 255)\n"
    "  --minutes N    the minutes left in the call, 0 to 32767 (default 60)\n"
    "  --emulation E  the caller's terminal: ansi (default), avatar or ascii\n"
    "  --version      the version of tolven-sample\n";

// Stops the build when the number of configurable ports changes while the text still says 8.
static_assert(tools::kMaxSampleComPort == 8, "the usage names COM ports 1 to 8");

// An empty problem prints the usage alone, for mistakes that need no message of their own.
int Usage(std::string_view problem) {
  if (!problem.empty()) std::fprintf(stderr, "tolven-sample: %.*s\n", static_cast<int>(problem.size()), problem.data());
  std::fputs(kUsage.data(), stderr);
  return 2;
}

// Both bounds are inclusive. The result is empty when the text is not a whole number in the range.
std::optional<long> Number(std::string_view text, long low, long high) { return util::WholeNumber(text, low, high); }

}  // namespace

// All arguments are read and checked before anything is written, so a usage error (exit code 2)
// leaves the disk untouched. A failure while writing gives exit code 1.
int main(int argc, char** argv) {
  tools::SampleOptions options;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage.data(), stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("tolven-sample %s\n", TOLVEN_VERSION);
      return 0;
    }
    struct Option {
      std::string_view name;
      long low, high;
    };
    // Each range fits the field its value is cast to below: 65535 for the 16-bit ones, 255 for the
    // node. Widening a range here without the field would cut values silently. --remote starts at
    // 1 because a baud of 0 stands for a local call.
    constexpr Option kOptions[] = {{"--remote", 1, 65535},
                                   {"--com", 1, tools::kMaxSampleComPort},
                                   {"--nodes", 1, tools::kMaxSampleNodes},
                                   {"--node", 1, 255},
                                   {"--security", 0, 65535},
                                   {"--minutes", 0, 32767}};
    // Stays null when the argument is not a numeric option, and the checks further down then get
    // their turn.
    const Option* option = nullptr;
    for (const Option& candidate : kOptions)
      if (argument == candidate.name) option = &candidate;
    if (option != nullptr) {
      if (i + 1 == argc) return Usage(std::string(argument) + " needs a number");
      // Moves i on to the value, so that the loop does not take the number for the directory.
      const std::optional<long> value = Number(argv[++i], option->low, option->high);
      if (!value) {
        return Usage(std::string(argument) + " takes a number from " + std::to_string(option->low) + " to " +
                     std::to_string(option->high));
      }
      // At most one of these lines applies. An option given twice keeps its last value.
      if (argument == "--remote") options.baud = static_cast<std::uint16_t>(*value);
      if (argument == "--com") options.comPort = static_cast<std::uint8_t>(*value);
      if (argument == "--nodes") options.nodes = static_cast<int>(*value);
      if (argument == "--node") options.node = static_cast<std::uint8_t>(*value);
      if (argument == "--security") options.callerSecurity = static_cast<std::uint16_t>(*value);
      if (argument == "--minutes") options.minutesLeft = static_cast<std::uint16_t>(*value);
      continue;
    }
    if (argument == "--name" || argument == "--alias" || argument == "--emulation") {
      if (i + 1 == argc) return Usage(std::string(argument) + " needs a value");
      // The value is taken as it stands, even if it begins with a dash.
      const std::string value = argv[++i];
      // The user record holds 35 characters of each, as the board keeps them.
      if (argument != "--emulation" && (value.empty() || value.size() > 35 || value.front() == ' '))
        return Usage(std::string(argument) + " takes 1 to 35 characters, not beginning with a blank");
      if (argument == "--name") options.callerName = value;
      if (argument == "--alias") options.callerAlias = value;
      if (argument == "--emulation") {
        // The names are matched exactly, so "ANSI" is refused.
        if (value == "ansi") {
          options.emulation = tools::SampleEmulation::Ansi;
        } else if (value == "avatar") {
          options.emulation = tools::SampleEmulation::Avatar;
        } else if (value == "ascii") {
          options.emulation = tools::SampleEmulation::Ascii;
        } else {
          return Usage("--emulation takes ansi, avatar or ascii");
        }
      }
      continue;
    }
    // What is left must be the directory, given once. A name that begins with a dash can be passed
    // as ./-bbs.
    if (argument.starts_with("-") || argument.empty() || !dir.empty()) return Usage("");
    dir = argument;
  }
  if (dir.empty()) return Usage("");
  // Compares with the default, so --nodes 4 --node 1 is accepted and --nodes 4 --node 2 is not.
  if (options.nodes > 0 && options.node != 1) return Usage("--node is for a single-line board");

  try {
    tools::WriteSampleBbs(dir, options);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolven-sample: %s\n", e.what());
    return 1;
  }
  std::printf("Sample BBS \"%.*s\" written to %s:\n", static_cast<int>(tools::kSampleSystemName.size()),
              tools::kSampleSystemName.data(), dir.c_str());
  for (std::string_view file : tools::kSampleFiles) {
    // On a multi-line board the drop files are not in the main directory, so they are left out
    // here and listed for each node below. The names must match kSampleFiles exactly.
    const bool dropFile = file == "EXITINFO.BBS" || file == "DORINFO1.DEF";
    if (!dropFile || options.nodes == 0) std::printf("  %.*s\n", static_cast<int>(file.size()), file.data());
  }
  // Does nothing for a single-line board, where nodes is 0.
  for (int n = 1; n <= options.nodes; ++n)
    std::printf("  %s/EXITINFO.BBS, DORINFO1.DEF\n", tools::SampleNodeDir(n).c_str());
  if (options.baud == 0) {
    // On a multi-line board the caller options apply to node 1, so that is the call reported.
    std::printf("The call is local, on node %d.\n", options.nodes > 0 ? 1 : options.node);
  } else {
    // The port number also forms the variable's name: --com 2 prints COM2 and DOOR_COM2.
    std::printf(
        "The call is remote at %u bps on COM%u: the door takes its link from DOOR_COM%u (for example "
        "DOOR_COM%u=tcp:127.0.0.1:2323,auto).\n",
        options.baud, options.comPort, options.comPort, options.comPort);
  }
  // In a node directory the door would not find CONFIG.RA, which is written only to the main one,
  // hence the hint to set RA.
  if (options.nodes > 0) {
    std::printf("Multi-line: start the door in a node directory with RA=%s, so that it finds CONFIG.RA.\n",
                dir.c_str());
  }
  return 0;
}
