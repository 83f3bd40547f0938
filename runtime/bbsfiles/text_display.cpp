// Showing a text screen. The form that suits the caller's emulation is looked for in the
// language's text directory, the program's directory, the current directory and the BBS's
// text directory; the file goes through the output device in pieces of 128 bytes, paged by
// the caller's screen length with the more-prompt of language text 68.
#include "runtime/bbsfiles/text_display.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_driver.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/output/device.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/services.h"
#include "runtime/texts/default_texts.h"
#include "runtime/texts/language.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::bbsfiles {

util::ModuleState<DisplayState> Display;

namespace {

namespace dos = platform::dos;
using state::Drop;
using state::ExitInfo;
using util::Concat;
using util::Text;

constexpr std::uint8_t kShown = 0, kNotFound = 1, kStopAnswer = 2;
constexpr std::size_t kPieceSize = 128;
constexpr int kScreenColumns = 80;

// Opens the candidates one after another; each attempt first closes what the last one opened.
class Candidates {
 public:
  bool Try(std::string_view path) {
    file_ = dos::File{};
    found_ = file_.Open(path, dos::kReadDenyWrite, 1) == dos::Error::Ok;
    return found_;
  }
  bool found() const { return found_; }
  dos::File& file() { return file_; }

 private:
  dos::File file_;
  bool found_ = false;
};

bool OpenScreen(std::string_view name, Candidates& candidates) {
  if (name.find_first_of("\\/.") != std::string_view::npos) return candidates.Try(name);

  const bool ansi = Drop.AnsiMode, avatar = Drop.AvatarMode;
  const bool plain = !ansi && !avatar;
  const Text languageDir = util::DirWithSlash(texts::Language.TextDir);
  auto in = [&](std::string_view dir, std::string_view extension) { return Concat(dir, name, extension); };

  candidates.Try(in(languageDir, ".RDU"));
  if (Drop.exitInfo.get(ExitInfo::ripMode)) candidates.Try(in(languageDir, ".RIP"));
  if (!candidates.found() && avatar) candidates.Try(in(languageDir, ".AVT"));
  if (!candidates.found() && ansi) candidates.Try(in(languageDir, ".ANS"));
  if (plain || !candidates.found()) candidates.Try(in(languageDir, ".ASC"));

  const std::array<Text, 3> laterDirs{state::Door.ProgramDir, Text{},
                                      util::DirWithSlash(state::Config.bbsConfig.get(state::BbsConfig::textPath))};
  for (const Text& dir : laterDirs) {
    if (candidates.found()) break;
    if (candidates.Try(in(dir, ".RDU"))) break;
    if (avatar && candidates.Try(in(dir, ".AVT"))) break;
    if (ansi && candidates.Try(in(dir, ".ANS"))) break;
    candidates.Try(in(dir, ".ASC"));
  }
  if (!candidates.found()) candidates.Try(name);
  return candidates.found();
}

// The more-prompt, language text 68 after its colour code: three answer keys (continue,
// stop, non-stop), a separator, the prompt; 80 characters at most, a longer text is cut.
// The prompt shows in the text's colour, else in attribute 7.
struct MorePrompt {
  Text colourCode;
  util::PString<80> text;
};

MorePrompt MorePromptText() {
  const Text stored = texts::GetText(texts::kTextMorePrompt);
  texts::ColouredText coloured = texts::SplitColourCode(stored);
  if (coloured.text.size() < 4) coloured = {{}, texts::DefaultText(texts::kTextMorePrompt)};
  if (coloured.colourCode.empty()) coloured.colourCode = "`A7:";
  return {Text(coloured.colourCode), util::PString<80>(coloured.text)};
}

enum class MoreAnswer { Continue, Stop, NonStop };

MoreAnswer AskMore(const MorePrompt& prompt) {
  const std::uint8_t attr = platform::Screen.TextAttr;
  const std::string_view shown = prompt.text.substr(4);
  // The prompt and its erasing are written whole: a stop key cutting them short would leave
  // the prompt, or half an inline code, on the caller's screen.
  output::WriteUnstopped(Concat(prompt.colourCode, shown));
  const char continueKey = util::UpCaseChar(prompt.text[0]);
  const char stopKey = util::UpCaseChar(prompt.text[1]);
  const char nonStopKey = util::UpCaseChar(prompt.text[2]);
  char key = 0;
  for (;;) {
    const std::uint8_t read = state::KeyInputService().ReadKey();
    if (read == 0) {
      state::KeyInputService().ReadKey();
      continue;
    }
    key = read == 0x0D ? continueKey : util::UpCaseChar(static_cast<char>(read));
    if (key == continueKey || key == stopKey || key == nonStopKey) break;
  }
  Text erase;
  for (std::size_t i = 0; i < shown.size(); ++i) erase += "\b \b";
  output::WriteUnstopped(Concat("`A", util::NumText(attr), ":", erase));
  if (key == continueKey) return MoreAnswer::Continue;
  return key == stopKey ? MoreAnswer::Stop : MoreAnswer::NonStop;
}

// Where the caller's screen stands while a page is written: row and column as the display
// counts them (a wrap at column 80, line feed, form feed, carriage return, backspace).
struct PageCursor {
  std::uint16_t row = 1, column = 1;

  void Advance(char ch) {
    if (column == kScreenColumns) {
      ++row;
      column = 0;
      return;
    }
    switch (ch) {
      case '\x07': break;
      case '\x08':
        if (column > 1) --column;
        break;
      case '\x0A': ++row; break;
      case '\x0C': row = column = 0; break;
      case '\x0D': column = 1; break;
      default: ++column; break;
    }
  }
};

// The same for the screen rule: the caller's screen as an ANSI terminal moves its cursor,
// counted from where the display (or the page) began.
class ScreenCursor {
 public:
  std::uint16_t row = 1;

  void Advance(char ch) {
    const auto byte = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Text: Text(byte); break;
      case State::Escape:
        state_ = byte == '[' ? State::Sequence : State::Text;
        parameters_.clear();
        break;
      case State::Sequence:
        if (byte >= 0x40 && byte <= 0x7E) {
          Sequence(byte);
          state_ = State::Text;
        } else if (parameters_.size() < kMaxParameters) {
          parameters_ += ch;
        }
        break;
    }
  }

 private:
  enum class State { Text, Escape, Sequence };
  static constexpr std::size_t kMaxParameters = 32;

  void Text(std::uint8_t byte) {
    switch (byte) {
      case 0x1B: state_ = State::Escape; break;
      case 0x07: break;
      case 0x08:
        if (column_ > 1) --column_;
        break;
      case 0x09: column_ = std::min(kScreenColumns, (column_ - 1) / 8 * 8 + 9); break;
      case 0x0A: ++row; break;
      case 0x0C: Home(); break;
      case 0x0D: column_ = 1; break;
      default:
        // The cursor wraps as soon as column 80 is written.
        if (++column_ > kScreenColumns) {
          ++row;
          column_ = 1;
        }
        break;
    }
  }

  // The parameter `index` of the sequence, `otherwise` when it is absent or 0.
  int Parameter(std::size_t index, int otherwise) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
      start = parameters_.find(';', start);
      if (start == std::string::npos) return otherwise;
      ++start;
    }
    int value = 0;
    for (std::size_t i = start; i < parameters_.size() && parameters_[i] >= '0' && parameters_[i] <= '9'; ++i)
      value = std::min(value * 10 + (parameters_[i] - '0'), 9999);
    return value == 0 ? otherwise : value;
  }

  void Sequence(std::uint8_t final) {
    const int n = Parameter(0, 1);
    switch (final) {
      case 'A': row = static_cast<std::uint16_t>(std::max(1, row - n)); break;
      case 'B': row = static_cast<std::uint16_t>(std::min(9999, row + n)); break;
      case 'C': column_ = std::min(kScreenColumns, column_ + n); break;
      case 'D': column_ = std::max(1, column_ - n); break;
      case 'H':
      case 'f':
        row = static_cast<std::uint16_t>(n);
        column_ = std::min(kScreenColumns, Parameter(1, 1));
        break;
      case 'J':
        if (Parameter(0, 0) == 2) Home();
        break;
      case 's':
        savedRow_ = row;
        savedColumn_ = column_;
        break;
      case 'u':
        row = savedRow_;
        column_ = savedColumn_;
        break;
      default: break;
    }
  }

  void Home() {
    row = 1;
    column_ = 1;
  }

  State state_ = State::Text;
  std::string parameters_;
  int column_ = 1;
  std::uint16_t savedRow_ = 1;
  int savedColumn_ = 1;
};

// Where an art file's picture ends: its first Ctrl-Z, else its SAUCE record (the last 128
// bytes, from "SAUCE00") and the comment block before it.
std::uint32_t PictureEnd(dos::File& file) {
  const std::uint32_t size = dos::OrRunError(file.Size());
  constexpr std::uint32_t kSauceSize = 128, kCommentLine = 64, kCommentHeader = 5;
  if (size < kSauceSize) return size;
  std::array<char, kSauceSize> sauce{};
  dos::OrRunError(file.Seek(size - kSauceSize));
  const std::size_t read = dos::OrRunError(file.ReadBytes(sauce.data(), sauce.size()));
  dos::OrRunError(file.Seek(0));
  if (read != kSauceSize || std::string_view(sauce.data(), 7) != "SAUCE00") return size;
  std::uint32_t end = size - kSauceSize;
  const std::uint32_t comments = static_cast<std::uint8_t>(sauce[104]) * kCommentLine + kCommentHeader;
  if (sauce[104] != 0 && comments <= end) {
    std::array<char, kCommentHeader> header{};
    dos::OrRunError(file.Seek(end - comments));
    if (dos::OrRunError(file.ReadBytes(header.data(), header.size())) == kCommentHeader &&
        std::string_view(header.data(), header.size()) == "COMNT")
      end -= comments;
    dos::OrRunError(file.Seek(0));
  }
  return end;
}

void EndOutermost() {
  output::SetStopKeys("");
  state::KeyInputService().FlushInput();
  Display.DisplayActive = false;
}

// Waits until what was sent has left the port, while the caller is still there.
void DrainWhileConnected() {
  while (serial::CarrierPresent() && (serial::PortStatus() & platform::kStatusOutputEmpty) == 0) {
    platform::RunSendWaitHook();
    platform::ReleaseTimeSlice();
  }
}

}  // namespace

std::uint8_t DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t paging) {
  return DisplayFile(name, stopKeys, paging, DisplayMode{});
}

std::uint8_t DisplayFile(std::string_view name, std::string_view stopKeys, std::uint8_t paging, DisplayMode mode) {
  const bool outermost = !Display.DisplayActive;
  Candidates candidates;
  if (!OpenScreen(name, candidates)) return kNotFound;
  dos::File& file = candidates.file();

  const MorePrompt prompt = MorePromptText();
  const bool withStopKeys = outermost && !stopKeys.empty();
  if (outermost) {
    Display.DisplayActive = true;
    Display.DisplayPaging = paging;
    output::SetStopKeys(stopKeys);
  }
  // A screen length of 0 or 1 leaves no room for a page: such a caller gets no paging.
  const std::uint16_t screenLength = Drop.exitInfo.User().get(state::UserRecord::screenLength);
  bool paged = paging != 0 && screenLength > 1;

  PageCursor cursor;
  ScreenCursor screen;
  std::uint16_t& row = mode.screenRows ? screen.row : cursor.row;
  const auto advance = [&](char ch) {
    if (mode.screenRows) {
      screen.Advance(ch);
    } else {
      cursor.Advance(ch);
    }
  };
  const auto show = [&](std::string_view text) {
    if (mode.inlineCodes) {
      output::Write(text);
    } else {
      output::WriteLiteral(text);
    }
  };
  std::uint32_t left = mode.screenRows ? PictureEnd(file) : UINT32_MAX;
  std::array<char, kPieceSize> piece{};
  std::string_view buffer;
  for (;;) {
    if (buffer.empty() && (file.Eof() || left == 0)) break;
    if (withStopKeys && output::StopRequested()) break;
    if (buffer.empty()) {
      const std::size_t wanted = std::min<std::size_t>(piece.size(), left);
      buffer = std::string_view(piece.data(), dos::OrRunError(file.ReadBytes(piece.data(), wanted)));
      if (buffer.empty()) break;
      if (mode.screenRows) {
        left -= static_cast<std::uint32_t>(buffer.size());
        if (const std::size_t end = buffer.find('\x1A'); end != std::string_view::npos) {
          buffer = buffer.substr(0, end);
          left = 0;
        }
        if (buffer.empty()) break;
      }
    }
    if (!paged) {
      show(buffer);
      buffer = {};
      continue;
    }
    std::size_t walked = 0;
    while (walked < buffer.size() && row < screenLength) advance(buffer[walked++]);
    show(buffer.substr(0, walked));
    buffer.remove_prefix(walked);
    if (row < screenLength) continue;
    // Stopped output would swallow the more-prompt: the display ends with the stop key instead.
    if (output::OutputStopped()) break;
    switch (AskMore(prompt)) {
      case MoreAnswer::Continue: row = 1; break;
      case MoreAnswer::NonStop: paged = false; break;
      case MoreAnswer::Stop:
        static_cast<void>(file.Close());
        if (outermost) EndOutermost();
        return kStopAnswer;
    }
  }
  static_cast<void>(file.Close());
  if (!outermost) return kShown;

  std::uint8_t result = kShown;
  if (withStopKeys && output::StopRequested()) {
    result = static_cast<std::uint8_t>(output::WaitForStopKey());
  } else {
    DrainWhileConnected();
  }
  if (output::StopRequested()) result = static_cast<std::uint8_t>(output::WaitForStopKey());
  EndOutermost();
  return result;
}

void ShowNamedFile(std::string_view name) {
  if (Display.DisplayActive) {
    DisplayFile(name, "", Display.DisplayPaging);
  } else {
    DisplayFile(name, "sS", 1);
  }
}

state::FileDisplay& NamedFileDisplay() {
  struct Display final : state::FileDisplay {
    void ShowFile(std::string_view name) override { ShowNamedFile(name); }
  };
  static Display display;
  return display;
}

}  // namespace tolven::bbsfiles
