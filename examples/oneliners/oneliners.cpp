// oneliners: a wall of one-line messages that all nodes share. The door shows the last ten
// lines of the wall, takes one line from the caller with the output device's line reader and
// adds it to the wall.
//
// The wall is a DOS text file, opened as the board opens its shared files: read with others
// denied writing, added to with everyone else denied. Such an open fails at once while another
// node holds the file, so the door tries again for a few seconds before it gives up.
//
// Usage: oneliners [WALL]   WALL is a DOS path; without it ONELINER.TXT beside the program.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include <tolven/platform/console/console.h>
#include <tolven/platform/console/multitasker.h>
#include <tolven/platform/console/run_main.h>
#include <tolven/platform/dos/dos.h>
#include <tolven/runtime/doorrun/drop_files.h>
#include <tolven/runtime/doorrun/startup.h>
#include <tolven/runtime/input/keys.h>
#include <tolven/runtime/output/device.h>
#include <tolven/util/text.h>

namespace {

using namespace tolven;
namespace dos = platform::dos;

constexpr std::size_t kLinesShown = 10;
constexpr int kOpenAttempts = 20;
constexpr std::uint16_t kRetryMs = 250;

std::string wallPath;

// Opens the wall with `open`, trying again while another node holds it.
template <typename Open>
dos::Error OpenShared(Open open) {
  dos::Error error = open();
  for (int attempt = 1; error == dos::Error::AccessDenied && attempt < kOpenAttempts; ++attempt) {
    input::DoorDelay(kRetryMs);
    error = open();
  }
  return error;
}

// A line of the wall as text to show: the callers' lines are shown as they were typed, so a
// backtick is doubled (no inline code acts) and control characters are left out.
std::string Literal(std::string_view line) {
  std::string shown;
  for (const char ch : line) {
    if (static_cast<unsigned char>(ch) < 0x20) continue;
    shown += ch;
    if (ch == '`') shown += '`';
  }
  return shown;
}

// The last lines of the wall; an empty wall when there is none yet.
std::deque<std::string> LastLines() {
  std::deque<std::string> lines;
  dos::TextFile wall;
  const dos::Error error = OpenShared([&] { return wall.OpenRead(wallPath, dos::kReadDenyWrite); });
  if (error == dos::Error::FileNotFound) return lines;
  if (error != dos::Error::Ok) dos::RunError(error);
  while (!wall.Eof()) {
    std::string line;
    dos::OrRunError(wall.ReadLine(line));
    lines.push_back(std::move(line));
    if (lines.size() > kLinesShown) lines.pop_front();
  }
  dos::OrRunError(wall.Close());
  return lines;
}

// Adds one line at the end of the wall, creating the wall when it does not exist yet.
// False when another node held the wall all the time.
bool AddLine(std::string_view line) {
  dos::File wall;
  const auto open = [&] { return wall.Open(wallPath, dos::kReadWriteExclusive, 1); };
  dos::Error error = OpenShared(open);
  if (error == dos::Error::FileNotFound) {
    // Two nodes may create it at once; each then opens the one file that exists.
    dos::File created;
    if (const dos::Error made = created.CreateNew(wallPath, 1); made != dos::Error::Ok && !dos::FindFirst(wallPath))
      dos::RunError(made);
    dos::OrRunError(created.Close());
    error = OpenShared(open);
  }
  if (error == dos::Error::AccessDenied) return false;
  if (error != dos::Error::Ok) dos::RunError(error);
  const std::string text = std::string(line) + "\r\n";
  dos::OrRunError(wall.Seek(dos::OrRunError(wall.Size())));
  dos::OrRunError(wall.Write(text.data(), text.size()));
  dos::OrRunError(wall.Close());
  return true;
}

void Wall(const std::string& wallArgument) {
  platform::DetectMultitasker();
  doorrun::InitRuntime();
  doorrun::StartDoor();
  wallPath = wallArgument.empty() ? util::Concat(doorrun::Door.ProgramDir, "ONELINER.TXT").str() : wallArgument;

  output::WriteLn("`F14:The wall`F7: - the last words of the callers before you:");
  output::WriteLn();
  for (const std::string& line : LastLines()) output::WriteLn(util::Concat("`F11:", Literal(line), "`F7:"));
  output::WriteLn();
  output::Write("`F14:Your line (Enter alone adds nothing): `F15:");
  const util::Text said = util::Trim(output::ReadDeviceLine());
  output::Write("`F7:");
  if (said.empty()) return;

  const util::Text name = doorrun::Drop.exitInfo.User().get(doorrun::UserRecord::name);
  if (AddLine(util::Concat(name, ": ", said))) {
    output::WriteLn("`F10:Your line is on the wall.`F7:");
  } else {
    output::WriteLn("`F12:The wall is busy, please try again later.`F7:");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wallArgument = argc > 1 ? argv[1] : "";
  const int exitCode = platform::RunMain([&] { Wall(wallArgument); });
  platform::StopConsole();
  return exitCode;
}
