// A complete, consistent sample BBS for trying the door: a single-line Remote Access system
// whose system directory, node directory and door directory are all one directory.
#pragma once

#include <string>
#include <string_view>

namespace tolven::tools {

// The names the sample uses, for the tool's report and for tests.
inline constexpr std::string_view kSampleSystemName = "The Tolven Board";
inline constexpr std::string_view kSampleSysop = "Erik Tolven";

// The files written, in the order written.
inline constexpr std::string_view kSampleFiles[] = {
    "CONFIG.RA",    "MODEM.RA",     "LIMITS.RA",  "LANGUAGE.RA", "ENGLISH.RAL", "EXITINFO.BBS",
    "DORINFO1.DEF", "LASTCALL.BBS", "USERS.BBS",  "USERON.BBS",  "TOLVEN.CTL",
};

// Writes the sample BBS into linuxDir (created when missing) and its subdirectories TXT and
// MSGBASE. Paths inside the files are the DOS form of linuxDir ("Z:\..."). Throws
// std::runtime_error when a file cannot be written.
void WriteSampleBbs(const std::string& linuxDir);

}  // namespace tolven::tools
