// oneliners: a wall of one-line messages that all nodes share. The door shows the last ten
// lines of the wall, takes one line from the caller and adds it to the wall.
//
// The wall is a DOS text file, opened as the board opens its shared files: read with others
// denied writing, added to with everyone else denied. Such an open fails at once while another
// node holds the file, so the door tries again for a few seconds before it gives up.
//
// Usage: oneliners [WALL]   WALL is a DOS path; without it ONELINER.TXT beside the program.
#include <deque>
#include <string>
#include <string_view>

#include <tolven/door.h>

namespace {

using namespace tolven::kit;

constexpr std::size_t kLinesShown = 10;
constexpr std::size_t kLongestLine = 70;

std::string wallPath;

// The last lines of the wall; an empty wall when there is none yet.
std::deque<std::string> LastLines() {
  std::deque<std::string> lines;
  dos::TextFile wall;
  const dos::Error error = OpenSharedText(wall, wallPath, dos::kReadDenyWrite);
  if (error == dos::Error::FileNotFound) return lines;
  if (error != dos::Error::Ok) RunError(error);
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
  dos::Error error = OpenShared(wall, wallPath, dos::kReadWriteExclusive);
  if (error == dos::Error::FileNotFound) {
    // Two nodes may create it at once; each then opens the one file that exists.
    dos::File created;
    if (const dos::Error made = created.CreateNew(wallPath, 1); made != dos::Error::Ok && !dos::FindFirst(wallPath))
      RunError(made);
    dos::OrRunError(created.Close());
    error = OpenShared(wall, wallPath, dos::kReadWriteExclusive);
  }
  if (error == dos::Error::AccessDenied) return false;
  if (error != dos::Error::Ok) RunError(error);
  const std::string text = std::string(line) + "\r\n";
  dos::OrRunError(wall.Seek(dos::OrRunError(wall.Size())));
  dos::OrRunError(wall.Write(text.data(), text.size()));
  dos::OrRunError(wall.Close());
  return true;
}

void Wall(const std::string& wallArgument) {
  SetActivity("Writing on the wall");
  wallPath = wallArgument.empty() ? std::string(ProgramDir()) + "ONELINER.TXT" : wallArgument;

  WriteLn("`F14:The wall`F7: - the last words of the callers before you:");
  WriteLn();
  // The callers' lines are shown as they were typed: no code in them acts.
  for (const std::string& line : LastLines()) PrintLn("`F11:{}`F7:", ShownAsTyped(line));
  WriteLn();
  Write("`F14:Your line (Enter alone adds nothing): `F15:");
  const std::string said = Trimmed(InputLine({.maxLength = kLongestLine}));
  Write("`F7:");
  if (said.empty()) return;

  if (AddLine(Format("{}: {}", CallerName(), said))) {
    WriteLn("`F10:Your line is on the wall.`F7:");
  } else {
    WriteLn("`F12:The wall is busy, please try again later.`F7:");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string wallArgument = argc > 1 ? argv[1] : "";
  return RunDoor([&] { Wall(wallArgument); });
}
