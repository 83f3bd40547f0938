// A complete, consistent sample BBS for trying the door. By default a single-line Remote
// Access system whose system directory, node directory and door directory are all one
// directory, with the drop files of a local call of the sysop; options make the call remote,
// put it on another node, or make the board multi-line with one directory a node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ports/port_select.h"

namespace tolven::tools {

// The names the sample uses, for the tool's report and for tests.
inline constexpr std::string_view kSampleSystemName = "The Tolven Board";
inline constexpr std::string_view kSampleSysop = "Erik Tolven";

// The files written, in the order written.
// clang-format off
inline constexpr std::string_view kSampleFiles[] = {
    "CONFIG.RA",    "MODEM.RA",     "LIMITS.RA",  "LANGUAGE.RA", "ENGLISH.RAL", "EXITINFO.BBS",
    "DORINFO1.DEF", "LASTCALL.BBS", "USERS.BBS",  "USERON.BBS",  "TOLVEN.CTL",
};
// clang-format on

// The most nodes a multi-line sample has: each node's caller is another of its users.
inline constexpr int kMaxSampleNodes = 32;
// A remote call's COM port is one the door has a link setting for (DOOR_COM1 to DOOR_COM8).
inline constexpr int kMaxSampleComPort = platform::port::kConfigurablePorts;

// The caller's terminal: what the user record's emulation bits say.
enum class SampleEmulation { Ansi, Avatar, Ascii };

struct SampleOptions {
  std::uint16_t baud = 0;    // 0: a local call; else a remote call at this speed
  std::uint8_t comPort = 1;  // the COM port of a remote call (DORINFO1.DEF)
  int nodes = 0;             // 0: single-line; 1 to kMaxSampleNodes: multi-line, NODE1 ...
  std::uint8_t node = 1;     // single-line: the node the call is on
  // The caller of the call on the single line (or on node 1 of a multi-line board), in place
  // of the sysop's own values where given: name, alias, security, minutes left, emulation.
  std::optional<std::string> callerName{}, callerAlias{};
  std::optional<std::uint16_t> callerSecurity{}, minutesLeft{};
  SampleEmulation emulation = SampleEmulation::Ansi;
};

// The node directory of node n on a multi-line sample ("NODE2").
std::string SampleNodeDir(int n);

// Writes the sample BBS into linuxDir (created when missing) and its subdirectories TXT and
// MSGBASE; a multi-line sample also gets NODE1 .. NODEn, each with the drop files of a call on
// that node (node 1 the sysop's, the others other users'), and no drop files in linuxDir.
// Paths inside the files are the DOS form of linuxDir ("Z:\..."). Throws std::runtime_error
// when a file cannot be written or an option is out of range.
void WriteSampleBbs(const std::string& linuxDir, const SampleOptions& options = {});

}  // namespace tolven::tools
