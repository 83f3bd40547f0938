// Where the console sockets live and which directory is fit for them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console/socket_dir.h"
#include "tests/platform/dos/dos_test_dir.h"

namespace tolven::platform {
namespace {

// Sets or removes an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A null value removes the variable, while an empty string sets it to empty.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied because the pointer from getenv may no longer be good once setenv or
    // unsetenv has run.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Without an old value the variable did not exist before, so it is removed again and not left
  // behind empty.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConsoleSocketDir, ChosenOffOrTheDefaults) {
  // The last default carries the effective user id: for user 1000 it is /tmp/tolven-1000.
  const std::string own = "/tmp/tolven-" + std::to_string(::geteuid());
  const struct {
    const char* chosen;
    const char* runtime;
    std::optional<std::string> dir;
  } cases[] = {
      {"off", "/run/user/7", std::nullopt},
      {"/srv/consoles", "/run/user/7", "/srv/consoles"},
      {nullptr, "/run/user/7", "/run/user/7/tolven"},
      {"", "", own},
  };
  for (const auto& c : cases) {
    // Both variables get their earlier state back at the end of each round, so no case sees the
    // values of the one before.
    const ScopedEnv chosen("DOOR_CONSOLE_DIR", c.chosen);
    const ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(ConsoleSocketDir(), c.dir) << (c.chosen ? c.chosen : "(unset)");
  }
}

TEST(ConsoleSocketDir, MadeForTheUserAloneAndRefusedOtherwise) {
  test_support::DosTestDir scratch;
  const std::string made = scratch.Linux("made");
  EXPECT_EQ(PrepareConsoleSocketDir(made), "");
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(PrepareConsoleSocketDir(made), "") << "an existing fit directory is used as it is";

  ASSERT_EQ(::chmod(made.c_str(), 0750), 0);
  EXPECT_EQ(PrepareConsoleSocketDir(made), made + " is open to other users (mode 0750; it must be 0700)");
  std::ofstream(scratch.Linux("file")) << "x";
  EXPECT_EQ(PrepareConsoleSocketDir(scratch.Linux("file")), scratch.Linux("file") + " is not a directory");
  // The link leads to a directory, yet the answer is "not a directory" and not a complaint about
  // its mode 0750: the link itself is judged, not its target.
  std::filesystem::create_directory_symlink(made, scratch.Linux("link"));
  EXPECT_EQ(PrepareConsoleSocketDir(scratch.Linux("link")), scratch.Linux("link") + " is not a directory");
  // A missing parent is not created along the way; the call reports that it failed.
  EXPECT_NE(PrepareConsoleSocketDir(scratch.Linux("no/such/parent")).find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace tolven::platform
