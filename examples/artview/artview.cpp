// artview: an ANSI art gallery. The door shows a menu of the pictures the sysop gives it and
// shows the one the caller picks as its artist drew it: the rows counted as the caller's screen
// moves, the more-prompt where the screen is full, the picture ending at Ctrl-Z or its SAUCE
// record, and none of its bytes taken for an inline code.
//
// Usage: artview PICTURE...   up to nine, each a DOS path (Z:\srv\art\CASTLE.ANS)
#include <string>
#include <string_view>
#include <vector>

#include <tolven/door.h>

namespace {

using namespace tolven::kit;
using namespace std::chrono_literals;

constexpr std::size_t kMostPictures = 9;

// The picture's name on the menu: its file name without the directory and the extension.
std::string Title(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path.substr(0, path.rfind('.')));
}

void Gallery(const std::vector<std::string>& pictures) {
  if (pictures.empty()) {
    WriteLn("`F12:The gallery is empty; the sysop gives it its pictures.`F7:");
    Halt(1);
  }
  SetActivity("Looking at ANSI art");
  for (;;) {
    ClearScreen();
    PrintLn("`F14:The gallery`F7: - {} pictures", pictures.size());
    WriteLn();
    std::string choices = "Q";
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const char number = static_cast<char>('1' + i);
      PrintLn("  `F15:{}`F7:  {}", number, Title(pictures[i]));
      choices += number;
    }
    WriteLn();
    Write("`F10:Your choice, or `F15:Q`F10: to leave: `F7:");
    const KeyCode choice = WaitForKey(choices, 3min);
    if (choice == kNoKey || choice == 'Q') break;
    const std::string& picture = pictures[static_cast<std::size_t>(choice - '1')];
    ClearScreen();
    // Art shows as drawn: a backtick or a control byte in it is part of the picture.
    if (ShowArt(picture, {.inlineCodes = false}) == 1) {
      PrintLn("`F12:The picture {} is missing.`F7:", Title(picture));
    }
    Write("`A7:\r\n`F10:Press any key for the menu.`F7:");
    if (ReadKey(3min) == kNoKey) break;
  }
  WriteLn();
  WriteLn("`F14:Thank you for visiting the gallery.`F7:");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pictures;
  for (int i = 1; i < argc && pictures.size() < kMostPictures; ++i) pictures.emplace_back(argv[i]);
  return RunDoor([&] { Gallery(pictures); });
}
