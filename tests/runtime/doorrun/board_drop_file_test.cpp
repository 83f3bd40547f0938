/*
 * Checks the parser that turns the lines of a bulletin board's drop file into one BoardCaller, and
 * the search that picks which drop file in a directory to use. Support builders write the lines of
 * a format from one BoardCallerFields, so a test changes a field or a single line and looks at
 * what ParseDropFile makes of it. A bad file is reported as text in `problem`, which is empty when
 * the lines were accepted. Parsing works on lines in memory; the search test alone puts files on
 * disk.
 */
#include "runtime/doorrun/board_drop_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"
#include "tests/support/board_drop_files.h"

namespace tolven::doorrun {
namespace {

using test_support::BoardCallerFields;

// Pairs a format with the builder that writes its lines, so one loop can run the same checks on
// each format. A format without a row in kFormats is skipped by both loops below.
struct FormatCase {
  DropFormat format;
  std::vector<std::string> (*lines)(const BoardCallerFields&);
};
const FormatCase kFormats[] = {{DropFormat::Door32, test_support::Door32Lines},
                               {DropFormat::DoorSys, test_support::DoorSysLines},
                               {DropFormat::DorInfo, test_support::DorInfoLines},
                               {DropFormat::ChainTxt, test_support::ChainTxtLines}};

TEST(BoardDropFile, EachFormatGivesTheCallerItHolds) {
  // Only the node is set here; the other expected values come from the defaults of
  // BoardCallerFields.
  BoardCallerFields fields;
  fields.node = 3;
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(std::string(FormatName(c.format)));
    const BoardCaller caller = ParseDropFile(c.format, c.lines(fields));
    EXPECT_EQ(caller.problem, "");
    EXPECT_EQ(caller.name, "Jane Doe");
    EXPECT_EQ(caller.security, 30);
    EXPECT_EQ(caller.minutesLeft, 42);
    EXPECT_FALSE(caller.local);
    EXPECT_EQ(caller.speed, 38400);
    EXPECT_EQ(caller.emulation, Emulation::Ansi);
    // DORINFOn.DEF has no alias and CHAIN.TXT no node: the name and "none" stand in.
    EXPECT_EQ(caller.alias, c.format == DropFormat::DorInfo ? "Jane Doe" : "jdoe");
    // The parser sees lines and no file name, so the node digit of a DORINFOn.DEF cannot reach it
    // and the node stays 0 for that format too.
    EXPECT_EQ(caller.node, c.format == DropFormat::Door32 || c.format == DropFormat::DoorSys ? 3 : 0);
    // The DORINFO name is tried in lower case and with node 2: the lookup has to ignore case and
    // accept a node's own digit.
    EXPECT_EQ(FormatByName(std::string(c.format == DropFormat::DorInfo ? "dorinfo2.def" : FormatName(c.format))),
              c.format);
    EXPECT_EQ(FormatByLines(c.lines(fields)), c.format);
  }
}

TEST(BoardDropFile, LocalCallsPlainCallersAndBoardQuirks) {
  // Door32 tells a local call by its comm type and DOOR.SYS by port 0, so both are cleared to make
  // the call local in each format.
  BoardCallerFields local;
  local.comType = 0;
  local.port = 0;
  local.ansi = false;
  local.emulation = 0;
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(std::string(FormatName(c.format)));
    const BoardCaller caller = ParseDropFile(c.format, c.lines(local));
    EXPECT_TRUE(caller.local);
    EXPECT_EQ(caller.speed, 0);
    EXPECT_EQ(caller.emulation, Emulation::Ascii);
  }
  BoardCallerFields avatar;
  avatar.emulation = 2;
  EXPECT_EQ(ParseDropFile(DropFormat::Door32, test_support::Door32Lines(avatar)).emulation, Emulation::Avatar);

  // ENiGMA's DORINFO: the first word of the name on both name lines, just the rate.
  std::vector<std::string> enigma = test_support::DorInfoLines({});
  enigma[6] = enigma[7] = "jane";
  enigma[4] = "57600";
  BoardCaller caller = ParseDropFile(DropFormat::DorInfo, enigma);
  EXPECT_EQ(caller.name, "jane");
  EXPECT_EQ(caller.speed, 57600);
  // Fields that speeds and seconds are written in: a decimal part, 115200 clamped, a GAP
  // DOOR.SYS without its newer lines; WWIV's COM2 without the colon.
  std::vector<std::string> gap = test_support::DoorSysLines({});
  // Cutting the file to 31 lines takes the alias line away, which is why the alias expected below
  // is the caller's name.
  gap.resize(31);
  gap[0] = "COM2";
  // The speed is held to 16 bits: 115200 must become 65535, where plain truncation would give
  // 49664.
  gap[1] = "115200";
  gap[17] = "  2225.78";
  caller = ParseDropFile(DropFormat::DoorSys, gap);
  EXPECT_EQ(caller.problem, "");
  EXPECT_EQ(caller.comPort, 2);
  EXPECT_EQ(caller.speed, 65535);
  EXPECT_EQ(caller.minutesLeft, 37);
  EXPECT_EQ(caller.alias, "Jane Doe");
  EXPECT_EQ(caller.screenLength, 25);
}

TEST(BoardDropFile, WhatIsMissingTakesItsDefaultAndWhatIsWrongIsTold) {
  std::vector<std::string> sparse = test_support::Door32Lines({});
  sparse.resize(9);
  sparse[7] = "";
  BoardCaller caller = ParseDropFile(DropFormat::Door32, sparse);
  EXPECT_EQ(caller.problem, "");
  EXPECT_EQ(caller.security, kDefaultSecurity);
  EXPECT_EQ(caller.node, 0);
  EXPECT_EQ(caller.emulation, Emulation::Ansi);

  const struct {
    DropFormat format;
    std::vector<std::string> lines;
    std::string problem;
  } cases[] = {
      {DropFormat::Door32, {"2", "-1", "38400"}, "too short for DOOR32.SYS: 3 lines, at least 9 needed"},
      {DropFormat::Door32,
       [] {
         auto l = test_support::Door32Lines({});
         l[7] = "lots";
         return l;
       }(),
       "line 8 (security level) is \"lots\", not a number"},
      {DropFormat::Door32,
       [] {
         auto l = test_support::Door32Lines({});
         l[0] = "7";
         return l;
       }(),
       "line 1 (comm type) is 7, not 0, 1 or 2"},
      {DropFormat::Door32,
       [] {
         auto l = test_support::Door32Lines({});
         // Both name lines are emptied so that the file holds no name at all; the message names
         // the first of them.
         l[5] = l[6] = "";
         return l;
       }(),
       "line 6 (caller's name) is empty"},
      {DropFormat::DoorSys,
       [] {
         auto l = test_support::DoorSysLines({});
         l[0] = "modem";
         return l;
       }(),
       "line 1 (comm port) is \"modem\", not COM0: to COM8:"},
      {DropFormat::DoorSys,
       [] {
         auto l = test_support::DoorSysLines({});
         l[18] = "1e9";
         l[17] = "";
         return l;
       }(),
       "line 19 (minutes left) is \"1e9\", not a number"},
      {DropFormat::DorInfo,
       [] {
         auto l = test_support::DorInfoLines({});
         l[4] = "fast";
         return l;
       }(),
       "line 5 (baud rate) is \"fast\", not a rate"},
      {DropFormat::ChainTxt,
       [] {
         auto l = test_support::ChainTxtLines({});
         l[15] = "12:00";
         return l;
       }(),
       "line 16 (seconds left) is \"12:00\", not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    EXPECT_EQ(ParseDropFile(c.format, c.lines).problem, c.problem);
  }
}

TEST(BoardDropFile, TheDorInfoOfTheNodeElseTheOnlyOneElseDorInfo1) {
  test_support::DosTestDir dir;
  const std::string dos = dir.Dos() + "\\";
  // The content fits no format, so the search has to choose by file name alone.
  const auto write = [&dir](const char* name) { std::ofstream(dir.Linux(name)) << "x\n"; };
  EXPECT_FALSE(FindDropFile(dos, 2).has_value());
  write("dorinfo1.def");
  write("DORINFO2.DEF");
  auto found = FindDropFile(dos, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->format, DropFormat::DorInfo);
  EXPECT_TRUE(found->path.ends_with("DORINFO2.DEF"));
  found = FindDropFile(dos, 0);  // no node known: two files, so DORINFO1.DEF
  // The file was created in lower case, yet the path comes back in DOS capitals.
  EXPECT_TRUE(found->path.ends_with("DORINFO1.DEF"));
  std::filesystem::remove(dir.Linux("dorinfo1.def"));
  found = FindDropFile(dos, 0);  // the only one there tells the node
  EXPECT_TRUE(found->path.ends_with("DORINFO2.DEF"));
  EXPECT_EQ(found->fileNode, 2);
  // Nodes above 9 continue with letters, A for 10 and B for 11. DORINFO2.DEF is still there, so
  // the node's own file must win over it.
  write("DORINFOB.DEF");  // Synchronet's node 11
  EXPECT_TRUE(FindDropFile(dos, 11)->path.ends_with("DORINFOB.DEF"));
  write("Door.Sys");  // DOOR.SYS comes before DORINFOn.DEF, DOOR32.SYS before both
  // The earlier files stay in the directory, so each new one has to win by the order of the
  // formats.
  EXPECT_EQ(FindDropFile(dos, 2)->format, DropFormat::DoorSys);
  write("door32.sys");
  EXPECT_EQ(FindDropFile(dos, 2)->format, DropFormat::Door32);
}

}  // namespace
}  // namespace tolven::doorrun
