// A small door for the end-to-end tests of the door run: it starts as a door, greets the
// caller, waits for one key and ends. With the argument "runerror" it then fails to open a
// file that does not exist, which ends the door with a run-time error; with "run" and a
// command line it runs that program as the door runs programs.
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/console/run_main.h"
#include "platform/dos/dos.h"
#include "runtime/doorrun/run_program.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"

int main(int argc, char** argv) {
  using namespace tolven;
  const bool forceRunError = argc > 1 && std::string_view(argv[1]) == "runerror";
  const bool runProgram = argc > 2 && std::string_view(argv[1]) == "run";
  const int exitCode = platform::RunMain([&] {
    platform::DetectMultitasker();
    doorrun::InitRuntime();
    doorrun::StartDoor();
    output::WriteLn("Probe says hello");
    input::DoorReadKey();
    if (runProgram) doorrun::RunProgram(argv[2]);
    if (forceRunError) {
      platform::dos::File missing;
      const auto error = missing.Open("NOSUCH.DAT", platform::dos::kReadDenyWrite, 1);
      if (error != platform::dos::Error::Ok) platform::dos::RunError(error);
    }
  });
  platform::StopConsole();
  return exitCode;
}
