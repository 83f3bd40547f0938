// The drop files of today's boards, written as the boards write them, for one caller:
//   DOOR32.SYS (11 lines), the 52-line DOOR.SYS, DORINFOn.DEF (13 lines), CHAIN.TXT (32 lines).
// Lines end in CR LF unless `lineEnd` says otherwise (Synchronet and Mystic write LF).
#pragma once

#include <string>
#include <vector>

namespace tolven::test_support {

struct BoardCallerFields {
  std::string name = "Jane Doe";
  std::string alias = "jdoe";
  std::string city = "Springfield";
  int security = 30;
  int minutesLeft = 42;
  int node = 1;
  int comType = 2;  // DOOR32.SYS: 0 local, 1 serial, 2 telnet
  int handle = -1;  // DOOR32.SYS line 2
  int port = 1;     // COMn of DOOR.SYS and DORINFOn.DEF; 0 local
  int baud = 38400;
  int emulation = 1;  // DOOR32.SYS: 0 ASCII, 1 ANSI, 2 AVATAR
  bool ansi = true;   // the other formats
  int screenLength = 25;
};

std::vector<std::string> Door32Lines(const BoardCallerFields& caller);
std::vector<std::string> DoorSysLines(const BoardCallerFields& caller);
std::vector<std::string> DorInfoLines(const BoardCallerFields& caller);
std::vector<std::string> ChainTxtLines(const BoardCallerFields& caller);

// Writes the lines to a Linux path, each followed by `lineEnd`.
void WriteLines(const std::string& linuxPath, const std::vector<std::string>& lines,
                const std::string& lineEnd = "\r\n");

}  // namespace tolven::test_support
