/*
 * Merges the keys of both sides into one line of text. Chat takes each key from DoorReadKey,
 * learns from Keys.LastKeyWasLocal who typed it and hands both to a ChatLine, which sets the
 * colour, echoes the key and wraps. DoorReadKey keeps polling meanwhile, so signals and the watch
 * are still served, and ChatNow.Chatting turns away a second chat started from inside such a poll.
 */
#include "runtime/input/chat.h"

#include <string>

#include "runtime/input/key_state.h"
#include "runtime/input/keys.h"
#include "runtime/input/status_line.h"
#include "runtime/input/watch.h"
#include "runtime/output/device.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/exit_info.h"

namespace tolven::input {

util::ModuleState<ChatState> ChatNow;

namespace {

using state::Drop;
using state::ExitInfo;

constexpr int kLineWidth = 79;
constexpr std::string_view kSysopColour = "`F14:", kCallerColour = "`F11:";
constexpr std::uint8_t kEscape = 0x1B, kBackspace = 0x08, kDelete = 0x7F, kEnter = 0x0D;

// The chat screen's line: its column and the word being typed, for the wrap.
class ChatLine {
 public:
  void Type(std::uint8_t key, bool sysop) {
    // Colour codes go out only when the typing side changes; coloured_ forces one for the first
    // key, whichever side sends it.
    if (sysop != sysopSide_ || !coloured_) {
      output::Write(sysop ? kSysopColour : kCallerColour);
      sysopSide_ = sysop;
      coloured_ = true;
    }
    if (key == kEnter) {
      NewLine();
    } else if (key == kBackspace || key == kDelete) {
      if (column_ == 0) return;
      output::Write("\b \b");
      --column_;
      if (!word_.empty()) word_.pop_back();
    } else if (key >= 0x20) {
      Put(static_cast<char>(key));
    }
  }

 private:
  void NewLine() {
    output::WriteLn();
    column_ = 0;
    word_.clear();
  }

  void Put(char ch) {
    // With "hello" in columns 75 to 79, typing "x" erases the five letters and puts "hellox" on
    // the next line. A space here only breaks the line, and a word of 79 characters stays where it
    // is.
    if (column_ == kLineWidth) {
      // The word being typed moves to the next line with its last character.
      const std::string word = ch == ' ' ? std::string() : word_;
      if (!word.empty() && static_cast<int>(word.size()) < kLineWidth) {
        std::string erase;
        for (std::size_t i = 0; i < word.size(); ++i) erase += "\b \b";
        output::Write(erase);
      }
      NewLine();
      if (!word.empty() && static_cast<int>(word.size()) < kLineWidth) Echo(word);
      if (ch == ' ') return;
    }
    Echo(std::string(1, ch));
  }

  void Echo(const std::string& text) {
    std::string shown;
    for (const char ch : text) {
      shown += ch;
      // A lone backtick would open a colour code, so it is doubled; column_ still counts it once.
      if (ch == '`') shown += '`';
      word_ = ch == ' ' ? std::string() : word_ + ch;
    }
    output::Write(shown);
    column_ += static_cast<int>(text.size());
  }

  int column_ = 0;
  std::string word_;
  bool sysopSide_ = false, coloured_ = false;
};

}  // namespace

void Chat() {
  if (ChatNow.Chatting) return;
  // Ended however the chat ends, also when the call ends in it.
  struct During {
    // Saved before the constructor body sets the flag, so time frozen earlier stays frozen.
    bool wasFrozen = Watch.TimeFrozen;
    During() {
      ChatNow.Chatting = true;
      Watch.TimeFrozen = true;
    }
    ~During() {
      Watch.TimeFrozen = wasFrozen;
      ChatNow.Chatting = false;
    }
  } during;
  if (Drop.exitInfo.get(ExitInfo::wantsChat)) {
    state::ClearWantsChat();
    RedrawStatusPage(Drop.exitInfo.get(ExitInfo::statusPage));
  }
  output::WriteLn();
  output::WriteLn("`F15:The sysop is here to chat with you.`F7:");
  output::WriteLn();
  ChatLine line;
  for (;;) {
    const std::uint8_t key = DoorReadKey();
    // Read at once, because the next DoorReadKey overwrites it.
    const bool sysop = Keys.LastKeyWasLocal;
    if (key == 0) {
      DoorReadKey();
      continue;
    }
    if (key == kEscape && sysop) break;
    line.Type(key, sysop);
  }
  output::WriteLn();
  output::WriteLn("`F15:The chat has ended.`F7:");
}

}  // namespace tolven::input
