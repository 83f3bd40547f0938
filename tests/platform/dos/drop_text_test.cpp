/*
 * Checks that ReadDropText turns a small text file into trimmed lines and refuses other input with
 * a stated problem. Callers tell the outcomes apart by the problem text: it is empty on success,
 * and when it is set the line list is empty.
 */
#include "platform/dos/drop_text.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/dos/halt.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;

TEST(DropText, LinesOfAnyEndingWithBlanksTakenOff) {
  DosTestDir dir;
  // The 0x1A byte ends the text, so what follows it is dropped and "last" counts as a line without
  // a line end.
  dir.Put("DOOR.SYS", std::string("COM1:  \r\n57600\n\r\nJane Doe\t\rlast\x1Ajunk after the end"));
  for (const std::string& path : {dir.Dos("door.sys"), dir.Linux("DOOR.SYS")}) {
    const DropText text = ReadDropText(path);
    EXPECT_EQ(text.problem, "");
    EXPECT_EQ(text.lines, (std::vector<std::string>{"COM1:", "57600", "", "Jane Doe", "last"}));
    EXPECT_EQ(text.linuxPath, dir.Linux("DOOR.SYS"));
  }
}

TEST(DropText, WhatIsNoDropFileIsRefusedAtOnceAndNamed) {
  DosTestDir dir;
  dir.MakeDir("DIR.SYS");
  // Opening a FIFO for reading normally blocks until a writer appears, and none comes here.
  ASSERT_EQ(::mkfifo(dir.Linux("FIFO.SYS").c_str(), 0600), 0);
  dir.Put("LONG.SYS", "1\r\n" + std::string(300, 'x') + "\r\n");
  // The explicit length of 7 keeps the NUL and the byte after it, where a plain literal would
  // stop.
  dir.Put("JUNK.SYS", std::string("2\r\n\x01\x02\x00\xff", 7));
  {
    std::ofstream huge(dir.Linux("HUGE.SYS"), std::ios::binary);
    // Seeking before the single write makes a file just over 1 GiB long that takes up hardly any
    // disk space on file systems with sparse files.
    huge.seekp(1 << 30);
    huge << 'x';
  }
  const struct {
    std::string path, problem;
  } cases[] = {
      {dir.Linux("DIR.SYS"), "a directory, not a regular file"},
      {dir.Linux("FIFO.SYS"), "a FIFO, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {dir.Linux("LONG.SYS"), "line 2 is longer than 255 characters"},
      {dir.Linux("JUNK.SYS"), "line 2 holds control bytes: not a text file"},
      {dir.Linux("HUGE.SYS"), "longer than 64 KiB: not a drop file"},
      {dir.Linux("NONE.SYS"), "cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const DropText text = ReadDropText(c.path);
    EXPECT_EQ(text.problem, c.problem);
    EXPECT_TRUE(text.lines.empty());
    EXPECT_NE(text.Where().find(c.path), std::string::npos) << text.Where();
  }
}

}  // namespace
}  // namespace tolven::platform::dos
