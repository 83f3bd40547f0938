/*
 * Checks how TextFile splits bytes into lines, cuts long ones, writes CR LF and guards its
 * direction and open state. Input is put into a scratch directory as raw bytes and read through
 * TextFile; output goes the other way, written through TextFile and compared byte for byte after
 * Close. A TextFile must be opened for the matching direction before it reads or writes, and one
 * object can be opened again for another file or mode.
 */
#include <gtest/gtest.h>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;

class TextFileTest : public testing::Test {
 protected:
  // Every line of a file with the given bytes, read as a program reads it: until Eof.
  std::vector<std::string> Lines(std::string_view bytes, std::size_t capacity = 255) {
    dir_.Put("TEXT.ASC", bytes);
    TextFile file;
    EXPECT_EQ(file.OpenRead(dir_.Dos("TEXT.ASC")), Error::Ok);
    std::vector<std::string> lines;
    std::string line;
    // The limit of 100 lines ends the loop even if Eof never turns true, so such a failure shows
    // as a wrong list and not as a hang.
    while (!file.Eof() && lines.size() < 100) {
      EXPECT_EQ(file.ReadLine(line, capacity), Error::Ok);
      lines.push_back(line);
    }
    return lines;
  }

  DosTestDir dir_;
};

TEST_F(TextFileTest, LinesEndWithCrLfOrALoneLineEnd) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // the last line needs no line end
      {"one\r\n\r\n\ntwo", {"one", "", "", "two"}},
      {"one\rtwo\r", {"one", "two"}},
      {"\r\n", {""}},
      {"a\0b\x1a\xff\r\n"s, {"a\0b\x1a\xff"s}},  // NUL, Ctrl-Z and high bytes are text
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST_F(TextFileTest, AnOverlongLineIsCutAndTheRestSkipped) {
  // Five characters of "abcdefgh" are kept and "fgh" is dropped up to the line end, so the next
  // read starts at "next". The last line, "xy", has no line end and is still returned.
  EXPECT_EQ(Lines("abcdefgh\r\nnext\r\nxy", 5), (std::vector<std::string>{"abcde", "next", "xy"}));

  const std::string huge(100'000, 'x');
  dir_.Put("HUGE.TXT", huge + "\r\nafter\r\n");
  TextFile file;
  ASSERT_EQ(file.OpenRead(dir_.Dos("HUGE.TXT")), Error::Ok);
  util::Text line;
  ASSERT_EQ(file.ReadLine(line), Error::Ok);
  // No capacity is passed here, and 255 of the 100,000 characters arrive. The read after it must
  // skip the other 99,745 to reach "after".
  EXPECT_EQ(line.view(), huge.substr(0, 255));
  ASSERT_EQ(file.ReadLine(line), Error::Ok);
  EXPECT_EQ(line.view(), "after");
  EXPECT_TRUE(file.Eof());
}

TEST_F(TextFileTest, ACrLfSplitAcrossReadsIsOneLineEnd) {
  // Line ends falling on every position around a 4 KiB multiple, whatever the buffer size.
  for (std::size_t length : {4094u, 4095u, 4096u, 8191u, 16383u, 16384u}) {
    // With 4095 letters the CR is the last byte of the first 4 KiB and the LF the first byte of
    // the next; taking them as two line ends would give an extra empty line. The capacity of
    // 20,000 is above the longest length, 16,384, so no line is cut.
    const std::vector<std::string> lines = Lines(std::string(length, 'a') + "\r\nb\r\n", 20'000);
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[1], "b") << length;
  }
}

TEST_F(TextFileTest, ReadingAtTheEndGivesEmptyLinesAndNeverWaits) {
  dir_.Put("ONE.TXT", "only\r\n");
  TextFile file;
  ASSERT_EQ(file.OpenRead(dir_.Dos("ONE.TXT"), kReadShared), Error::Ok);
  std::string line;
  ASSERT_EQ(file.ReadLine(line), Error::Ok);
  EXPECT_EQ(line, "only");
  EXPECT_TRUE(file.Eof());
  for (int i = 0; i < 3; ++i) {
    // The old content must be replaced at the end of the file too, or a caller would take the
    // previous line for a new one.
    line = "stale";
    EXPECT_EQ(file.ReadLine(line), Error::Ok);
    EXPECT_EQ(line, "");
  }
}

TEST_F(TextFileTest, CreateAndAppendWriteCrLfLines) {
  TextFile log;
  EXPECT_EQ(log.OpenAppend(dir_.Dos("RA.LOG")), Error::FileNotFound);
  ASSERT_EQ(log.Create(dir_.Dos("RA.LOG")), Error::Ok);
  ASSERT_EQ(log.WriteLine("> first"), Error::Ok);
  ASSERT_EQ(log.Close(), Error::Ok);

  // The lower-case name must find the existing RA.LOG, since OpenAppend does not create a file.
  ASSERT_EQ(log.OpenAppend(dir_.Dos("ra.log")), Error::Ok);
  // Write adds no line end, so this piece and the next WriteLine form the single line "> second".
  ASSERT_EQ(log.Write("> sec"), Error::Ok);
  ASSERT_EQ(log.WriteLine("ond"), Error::Ok);
  ASSERT_EQ(log.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("RA.LOG"), "> first\r\n> second\r\n");

  ASSERT_EQ(log.Create(dir_.Dos("RA.LOG")), Error::Ok);
  ASSERT_EQ(log.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("RA.LOG"), "");
}

TEST_F(TextFileTest, AppendOrCreateMakesAMissingFileAndNeverEmptiesOne) {
  TextFile log;
  ASSERT_EQ(log.OpenAppendOrCreate(dir_.Dos("NODE.LOG")), Error::Ok);
  ASSERT_EQ(log.WriteLine("> one"), Error::Ok);
  ASSERT_EQ(log.Close(), Error::Ok);
  // Two writers holding the file at once, as two nodes logging at the same moment.
  TextFile other;
  ASSERT_EQ(log.OpenAppendOrCreate(dir_.Dos("node.log")), Error::Ok);
  ASSERT_EQ(other.OpenAppendOrCreate(dir_.Dos("NODE.LOG")), Error::Ok);
  ASSERT_EQ(log.WriteLine("> two"), Error::Ok);
  // This writer opened the file when it was 7 bytes long, and "> two" has since been added. Its
  // line must go to the present end, 14, because writing at the end it saw on opening would
  // overwrite the other node's line.
  ASSERT_EQ(other.WriteLine("> three"), Error::Ok);
  ASSERT_EQ(log.Close(), Error::Ok);
  ASSERT_EQ(other.Close(), Error::Ok);
  EXPECT_EQ(dir_.Get("NODE.LOG"), "> one\r\n> two\r\n> three\r\n");
}

TEST_F(TextFileTest, DirectionAndOpenStateAreChecked) {
  dir_.Put("IN.TXT", "x\r\n");
  TextFile file;
  std::string line;
  EXPECT_TRUE(file.Eof());
  EXPECT_EQ(file.ReadLine(line), Error::FileNotOpen);
  EXPECT_EQ(file.WriteLine("x"), Error::FileNotOpen);

  ASSERT_EQ(file.OpenRead(dir_.Dos("IN.TXT")), Error::Ok);
  EXPECT_EQ(file.WriteLine("x"), Error::FileNotOpenForOutput);
  // Create on a file already open for reading switches the object to output, so ReadLine now fails
  // for its direction and not for being closed.
  ASSERT_EQ(file.Create(dir_.Dos("OUT.TXT")), Error::Ok);
  EXPECT_EQ(file.ReadLine(line), Error::FileNotOpenForInput);
}

}  // namespace
}  // namespace tolven::platform::dos
