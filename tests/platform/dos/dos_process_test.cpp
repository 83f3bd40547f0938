/*
 * Runs small shell scripts and missing programs through Execute, then checks how GetEnv and
 * ProgramFile present the environment in DOS form. The scripts live in a scratch directory and
 * write what they saw to the file named by OUT, a variable the test sets in its own environment
 * for the child to inherit. That file is read as soon as Execute returns, so the tests rely on it
 * waiting for the program to end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include "platform/dos/dos.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform::dos {
namespace {

using test_support::DosTestDir;
using test_support::ScopedEnv;

class ExecuteTest : public testing::Test {
 protected:
  void SetUp() override {
    // Writes each argument on a line of its own, then the variable the door adds.
    dir_.Put("args.sh",
             "#!/bin/sh\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\n"
             "printf '%s\\n' \"$DOOR_COM1\" >> \"$OUT\"\n");
    // Put creates the file without execute permission, and the kernel refuses to start a script
    // that lacks it.
    chmod(dir_.Linux("args.sh").c_str(), 0755);
  }

  DosTestDir dir_;
};

TEST_F(ExecuteTest, ArgumentsReachTheProgramAsPlainTextWithoutAShell) {
  ScopedEnv out("OUT", dir_.Linux("out.txt"));
  ASSERT_EQ(Execute(dir_.Dos("ARGS.SH"), "  a;b $(touch PWNED) `id` *  \"q r\" |x ", {"DOOR_COM1=fd:3"}), Error::Ok);
  // Blanks alone split the tail, so the quoted pair arrives as two arguments that keep their quote
  // marks, and the star is not expanded.
  EXPECT_EQ(dir_.Get("out.txt"), "a;b\n$(touch\nPWNED)\n`id`\n*\n\"q\nr\"\n|x\nfd:3\n");
  EXPECT_FALSE(dir_.Exists("PWNED"));
}

TEST_F(ExecuteTest, TheProgramDoesNotInheritTheIgnoredSigpipe) {
  dir_.Put("sigs.sh", "#!/bin/sh\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > \"$OUT\"\n");
  chmod(dir_.Linux("sigs.sh").c_str(), 0755);
  ScopedEnv out("OUT", dir_.Linux("sigs.txt"));
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // as the door runs
  EXPECT_EQ(Execute(dir_.Dos("sigs.sh"), ""), Error::Ok);
  std::signal(SIGPIPE, previous);
  const std::uint64_t ignored = std::stoull(dir_.Get("sigs.txt"), nullptr, 16);
  // Bit n-1 of the mask stands for signal n, so SIGPIPE, 13 on Linux, is 0x1000.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << std::hex << ignored;
}

TEST_F(ExecuteTest, AProgramThatCannotStartReportsTheError) {
  EXPECT_EQ(Execute(dir_.Dos("NOPROG.EXE"), ""), Error::FileNotFound);
  EXPECT_EQ(Execute(dir_.Dos("NODIR\\PROG.EXE"), ""), Error::PathNotFound);
  EXPECT_EQ(Execute("Q:\\PROG.EXE", ""), Error::PathNotFound);
}

TEST(DosEnvironment, VariablesAndTheProgramFile) {
  {
    ScopedEnv ra("RA", "C:\\RA");
    EXPECT_EQ(GetEnv("RA"), "C:\\RA");
  }
  {
    DosTestDir dir;
    dir.MakeDir("ra");
    ScopedEnv driveC("DOOR_DRIVE_C", dir.Linux());
    ScopedEnv ra("RA", dir.Linux("ra"));
    ScopedEnv other("TOLVEN_PATH", dir.Linux("ra"));
    // RA turns into a DOS path while TOLVEN_PATH, holding the same value, stays as it is: the
    // conversion depends on the variable's name.
    EXPECT_EQ(GetEnv("RA"), "C:\\ra");
    EXPECT_EQ(GetEnv("TOLVEN_PATH"), dir.Linux("ra"));
  }
  EXPECT_EQ(GetEnv("TOLVEN_SURELY_UNSET"), "");
  {
    ScopedEnv comspec("COMSPEC", "D:\\COMMAND.COM");
    EXPECT_EQ(GetEnv("COMSPEC"), "D:\\COMMAND.COM");
    unsetenv("COMSPEC");
    EXPECT_EQ(GetEnv("COMSPEC"), "Z:\\bin\\sh");  // the Linux shell stands in
  }

  const std::string program = ProgramFile();
  EXPECT_TRUE(program.starts_with("Z:\\")) << program;
  EXPECT_NE(program.find("\\dos_tests"), std::string::npos) << program;
  EXPECT_TRUE(FindFirst(program));
}

}  // namespace
}  // namespace tolven::platform::dos
