/*
 * Turns the fields of one caller into the lines of four drop file formats, and writes lines to
 * disk. Each format function returns a plain list in which a line's position carries its meaning,
 * so adding, dropping or swapping an entry shifts what a reader sees in the lines after it. Values
 * that do not come from the caller's fields are fixed text. WriteLines knows nothing of the
 * formats and adds the line ends, so the lists must not contain any.
 */
#include "tests/support/board_drop_files.h"

#include <fstream>
#include <stdexcept>

namespace tolven::test_support {
namespace {

std::string Com(int port) { return "COM" + std::to_string(port); }
// A name without a space comes back whole, because substr takes npos as "up to the end".
std::string FirstWord(const std::string& name) { return name.substr(0, name.find(' ')); }
// Splits at the first space only: "Mary Ann Lee" gives "Ann Lee", and a single word gives an empty
// string, which still takes up its line in the drop file.
std::string AfterFirstWord(const std::string& name) {
  const std::size_t space = name.find(' ');
  return space == std::string::npos ? std::string() : name.substr(space + 1);
}

}  // namespace

// The link is described by comType and handle, and the terminal by `emulation`; `port` and `ansi`
// have no effect here. A test that changes the terminal kind for all formats has to set both
// `emulation` and `ansi`.
std::vector<std::string> Door32Lines(const BoardCallerFields& c) {
  return {std::to_string(c.comType),
          std::to_string(c.handle),
          std::to_string(c.baud),
          "Test Board 1.0",
          "42",
          c.name,
          c.alias,
          std::to_string(c.security),
          std::to_string(c.minutesLeft),
          std::to_string(c.emulation),
          std::to_string(c.node)};
}

// The time left appears twice, in seconds and then in minutes, so 42 minutes gives "2520" and
// "42". The port carries a colon here, as in "COM1:", unlike in DorInfoLines, and the baud rate is
// also written twice.
std::vector<std::string> DoorSysLines(const BoardCallerFields& c) {
  std::vector<std::string> lines = {Com(c.port) + ":",
                                    std::to_string(c.baud),
                                    "8",
                                    std::to_string(c.node),
                                    std::to_string(c.baud),
                                    "Y",
                                    "Y",
                                    "Y",
                                    "Y",
                                    c.name,
                                    c.city,
                                    "555-1234",
                                    "555-1234",
                                    "NOPE",
                                    std::to_string(c.security),
                                    "12",
                                    "01/02/27",
                                    std::to_string(c.minutesLeft * 60),
                                    std::to_string(c.minutesLeft),
                                    c.ansi ? "GR" : "NG",
                                    std::to_string(c.screenLength),
                                    "N",
                                    "1,2,3",
                                    "1",
                                    "12/31/99",
                                    "42",
                                    "Z",
                                    "0",
                                    "0",
                                    "0",
                                    "999999",
                                    "01/01/80",
                                    "X:\\MAIN\\",
                                    "X:\\GEN\\",
                                    "The Sysop",
                                    c.alias,
                                    "00:05",
                                    "Y",
                                    "N",
                                    "Y",
                                    "7",
                                    "0",
                                    "01/02/27",
                                    "10:00",
                                    "09:00",
                                    "99",
                                    "0",
                                    "0",
                                    "0",
                                    "",
                                    "3",
                                    "0"};
  return lines;
}

// The caller's name takes two lines, so "Jane Doe" becomes "Jane" and "Doe". A local caller, port
// 0, gets "COM0".
std::vector<std::string> DorInfoLines(const BoardCallerFields& c) {
  return {"TEST BOARD",
          "THE",
          "SYSOP",
          Com(c.port),
          std::to_string(c.baud) + " BAUD,N,8,1",
          "0",
          FirstWord(c.name),
          AfterFirstWord(c.name),
          c.city,
          c.ansi ? "1" : "0",
          std::to_string(c.security),
          std::to_string(c.minutesLeft),
          "-1"};
}

// The alias comes before the name. Port 0 also turns the local or remote line to "0", while other
// ports make it "1", and the port itself is written as a bare number. The time left is in seconds
// with a fraction: 42 minutes gives "2520.00" after four spaces.
std::vector<std::string> ChainTxtLines(const BoardCallerFields& c) {
  return {"42",
          c.alias,
          c.name,
          "",
          "35",
          "F",
          "16097.00",
          "01/02/27",
          "80",
          std::to_string(c.screenLength),
          std::to_string(c.security),
          "0",
          "0",
          c.ansi ? "1" : "0",
          c.port == 0 ? "0" : "1",
          "    " + std::to_string(c.minutesLeft * 60) + ".00",
          "X:\\GFILES\\",
          "X:\\DATA\\",
          "SYSOP.1",
          std::to_string(c.baud),
          std::to_string(c.port),
          "Test Board",
          "The Sysop",
          "36000",
          "0",
          "0",
          "0",
          "0",
          "0",
          "8N1",
          std::to_string(c.baud),
          "0"};
}

void WriteLines(const std::string& linuxPath, const std::vector<std::string>& lines, const std::string& lineEnd) {
  // Binary mode writes `lineEnd` exactly as given, and an existing file is replaced.
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << lineEnd;
  // One check covers everything: a failed open or write leaves the stream in a failed state, and
  // flushing brings out errors of data still in the buffer.
  if (!out.flush()) throw std::runtime_error("cannot write " + linuxPath);
}

}  // namespace tolven::test_support
