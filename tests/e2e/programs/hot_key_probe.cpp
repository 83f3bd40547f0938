// A door for the end-to-end tests of the sysop's hot keys: it starts as a door and reports
// every key that reaches it as "key XX" (hexadecimal), until the key "q" ends it.
#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/console/run_main.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"
#include "util/text.h"

int main() {
  using namespace tolven;
  const int exitCode = platform::RunMain([] {
    platform::DetectMultitasker();
    doorrun::InitRuntime();
    doorrun::StartDoor();
    output::WriteLn("Probe ready");
    for (;;) {
      const std::uint8_t key = input::DoorReadKey();
      output::WriteLn(util::Concat("key ", util::HexByte(key)));
      if (key == 'q') break;
    }
  });
  platform::StopConsole();
  return exitCode;
}
