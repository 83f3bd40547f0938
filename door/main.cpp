// The tolven door: the last-callers list for a Remote Access BBS. The sysop's console comes up
// as the door run starts and stays on the terminal after it. --help, --version and --check
// alone (--check also with the node argument /N:n) run instead of the door.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "door/driver.h"
#include "door/sysop_options.h"
#include "platform/console/console.h"
#include "platform/console/run_main.h"
#include "platform/dos/halt.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<int> exitCode = tolven::door::RunSysopOption(arguments)) return *exitCode;
  const int exitCode = tolven::platform::RunMain([&arguments] { tolven::door::RunListProgram(std::move(arguments)); });
  tolven::platform::StopConsole();
  return exitCode;
}
