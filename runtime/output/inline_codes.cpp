// The inline code interpreter. Each character first meets the backtick layer ("`" letter
// arguments ":"), then the control-code layer (gathering buffers, Ctrl-F / Ctrl-K values, and
// the control characters that act on their own). What it returns is shown in the character's
// place; what a value code returns is sent and shown as it is, never interpreted again.
#include "runtime/output/inline_codes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "runtime/output/emulation.h"
#include "runtime/output/windows.h"
#include "runtime/serial/port.h"
#include "runtime/state/bbs_records.h"
#include "runtime/state/config_state.h"
#include "runtime/state/door_state.h"
#include "runtime/state/drop_state.h"
#include "runtime/state/services.h"
#include "runtime/texts/date_format.h"
#include "runtime/texts/language.h"
#include "runtime/texts/language_state.h"
#include "runtime/texts/text_numbers.h"
#include "util/text.h"

namespace tolven::output {

util::ModuleState<CodesState> Codes;

namespace {

using state::ExitInfo;
using state::UserRecord;
using util::NumText;
using util::Text;

constexpr char kBacktick = '`';
constexpr char kCtrlF = 0x06;
constexpr char kCtrlK = 0x0B;

// ---- Backtick layer ----

constexpr bool IsCodeLetter(char u) { return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y'; }
constexpr bool IsArgumentChar(char c) { return c == '+' || c == ',' || c == '-' || (c >= '0' && c <= '9') || c == ':'; }
constexpr bool IsCodeChar(char u) { return IsArgumentChar(u) || IsCodeLetter(u) || u == kBacktick; }
// What a backtick code is made of, its closing colon aside.
constexpr bool IsCodeLetterOrArgument(char u) { return IsCodeLetter(u) || (IsArgumentChar(u) && u != ':'); }

// The sign is remembered apart from the value because "+3" moves three on while "3" means column
// or row 3.
struct Number {
  std::int32_t value = 0;
  bool relative = false;
};

Number ParseNumber(std::string_view text) {
  const Text trimmed = util::Trim(text);
  return {util::TextToNum(trimmed), !trimmed.empty() && (trimmed[0] == '+' || trimmed[0] == '-')};
}

// A relative number added to `current`, or an absolute one, as a byte-sized position.
int Position(const Number& n, int current) {
  // An absolute 256 is cut to 0, which MoveCursor counts as 1. A relative sum is taken in 64 bits
  // so that a huge number cannot overflow; below 1 it stops at 1 (10 - 20 gives 1), above 255 it
  // wraps (250 + 10 gives 4).
  if (!n.relative) return n.value & 0xFF;
  const std::int64_t sum = std::int64_t{current} + n.value;
  return sum < 1 ? 1 : static_cast<int>(sum & 0xFF);
}

void ActOnBacktickCode(char letter, std::string_view args) {
  // A single-number code takes all its argument text as the number ("1,2" is no number: 0);
  // a two-number code splits it at the first comma.
  const Number whole = ParseNumber(args);
  const std::size_t comma = args.find(',');
  const Number first = ParseNumber(args.substr(0, comma));
  // A two-number code without a comma: the second number is missing (a G keeps its row,
  // a D repeats nothing).
  const bool hasSecond = comma != std::string_view::npos;
  const Number second = hasSecond ? ParseNumber(args.substr(comma + 1)) : Number{0, true};
  const auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); };
  switch (letter) {
    case 'A':
      if (state::Drop.AnsiMode || state::Drop.AvatarMode) {
        platform::SetTextAttr(byte(whole.value));
        SendAttribute();
      }
      break;
    case 'B': SetBackground(byte(whole.value)); break;
    case 'C': break;  // centring is done by the device when the code opens a write
    case 'D': WriteRepeated(static_cast<char>(byte(first.value)), byte(second.value)); break;
    case 'E': ClearToEndOfLine(); break;
    case 'F': SetForeground(byte(whole.value)); break;
    case 'G': MoveCursor(Position(first, platform::WhereX()), Position(second, platform::WhereY())); break;
    case 'H': SetHighIntensity(); break;
    case 'L': SetLowIntensity(); break;
    case 'S': ClearScreen(); break;
    case 'X': MoveCursor(Position(whole, platform::WhereX()), platform::WhereY()); break;
    case 'Y': MoveCursor(platform::WhereX(), Position(whole, platform::WhereY())); break;
    default: break;
  }
}

Text TakeCodeBuffer() {
  Text text = Codes.CodeBuffer;
  Codes.CodeBuffer.clear();
  return text;
}

// Returns nothing while a code may still be forming, and the gathered characters when they turn
// out not to be one. In "`hi" the h passes as code letter H, then i fits no code, so the third
// call returns "`hi" with its case kept.
Text BacktickLayer(char ch) {
  util::PString<10>& buffer = Codes.CodeBuffer;
  const char u = util::UpCaseChar(ch);
  // This character is not in the buffer yet, so it is appended to what is returned. It does not go
  // on to ControlLayer: a control character in this place comes back as it is.
  if (!IsCodeChar(u)) {
    Text text = TakeCodeBuffer();
    text.push_back(ch);
    return text;
  }
  buffer.push_back(ch);
  if (buffer.size() == 2 && !IsCodeLetter(u)) {
    if (buffer == "``") {
      buffer.clear();
      return Text("`");
    }
    return TakeCodeBuffer();
  }
  if (buffer.size() > 2 && !IsArgumentChar(buffer.back())) return TakeCodeBuffer();
  // The test is on ch and not on the buffer's end: "`G+100,+10" fills all ten places, its colon
  // finds no room, and the code still completes.
  if (ch != ':') return {};
  // Complete. A code longer than the buffer has lost its excess characters (and maybe its
  // colon); it acts with what it kept.
  std::string_view body = buffer.substr(1);
  if (!body.empty() && body.back() == ':') body.remove_suffix(1);
  // The code is copied out and the buffer cleared before acting, because an action can bring new
  // output through this interpreter: S clears the screen, which may show a node message. A buffer
  // still open would take in that text.
  const Text code(body);
  buffer.clear();
  if (!code.empty()) ActOnBacktickCode(util::UpCaseChar(code[0]), code.substr(1));
  return {};
}

// ---- Files read by value codes ----

Text MessageBaseFile(std::string_view name) {
  return util::Concat(util::DirWithSlash(state::Config.bbsConfig.get(state::BbsConfig::msgBasePath)), name);
}

// Word i of MsgInfo.Bbs (0 lowest, 1 highest message number, 2 number of messages), 0 when the
// file cannot be read.
std::uint16_t MessageInfoWord(int i) {
  platform::dos::File file;
  if (file.Open(MessageBaseFile("MSGINFO.BBS"), platform::dos::kReadDenyWrite, 1) != platform::dos::Error::Ok) {
    return 0;
  }
  std::uint8_t words[6] = {};
  const std::size_t read = file.ReadBytes(words, sizeof words).value;
  if (read < 2 * static_cast<std::size_t>(i) + 2) return 0;
  return static_cast<std::uint16_t>(words[2 * i] | (words[2 * i + 1] << 8));
}

std::uint32_t UserFileRecords() {
  platform::dos::File file;
  if (file.Open(MessageBaseFile("USERS.BBS"), platform::dos::kReadDenyWrite, UserRecord::kSize) !=
      platform::dos::Error::Ok) {
    return 0;
  }
  return file.Size().value;
}

// The name of group g in FGROUPS.RA or MGROUPS.RA (the start directory first), empty when
// there is no such record.
Text GroupName(char kind, std::uint16_t g) {
  const Text name = util::Concat(std::string_view(&kind, 1), "GROUPS.RA");
  Text path = util::Concat(state::Door.StartDir, name);
  if (!platform::dos::FindFirst(path)) path = util::Concat(state::Config.BbsSystemDir, name);
  if (g == 0) return {};
  platform::dos::File file;
  if (file.Open(path, platform::dos::kReadDenyWrite, state::GroupRecord::kSize) != platform::dos::Error::Ok) {
    return {};
  }
  if (file.Seek(g - 1u) != platform::dos::Error::Ok) return {};
  state::GroupRecord record;
  if (const auto read = file.Read(record.data(), 1); !read.Ok() || read.value != 1) return {};
  return record.get(state::GroupRecord::groupName);
}

// ---- Values ----

util::FieldView User() { return state::Drop.exitInfo.User(); }
template <typename Field>
auto Info(Field f) {
  return state::Drop.exitInfo.get(f);
}

Text YesNo(bool set) { return texts::GetText(set ? texts::kTextOn : texts::kTextOff); }
Text Bit(util::U8Field f, int bit) { return YesNo((User().get(f) >> bit) & 1); }
Text Date(util::TextField f) { return texts::FormatDate(User().get(f), 0); }
Text Ratio(std::int32_t a, std::int32_t b) {
  const std::int64_t divisor = std::int64_t{b} + 1;
  if (divisor == 0) return NumText(0);
  return NumText(static_cast<std::int32_t>(std::int64_t{a} / divisor));
}

Text WeekdayName() {
  return texts::GetText(static_cast<std::uint16_t>(texts::kTextSunday + platform::Now().dayOfWeek));
}

Text FirstName() {
  const Text name = User().get(UserRecord::name);
  return Text(name.substr(0, name.find(' ')));
}

Text CtrlKValue(char code) {
  switch (code) {
    case '1': return NumText(User().get(UserRecord::msgArea));
    case '2': return NumText(User().get(UserRecord::fileArea));
    case 'A': return NumText(Info(ExitInfo::totalCalls));
    case 'B': return Info(ExitInfo::lastCaller);
    case 'C': return NumText(MessageInfoWord(2));
    case 'D': return NumText(MessageInfoWord(0));
    case 'E': return NumText(MessageInfoWord(1));
    case 'F': return NumText(Info(ExitInfo::pageCount));
    case 'G': return WeekdayName();
    case 'H': return NumText(static_cast<std::int32_t>(UserFileRecords()));
    case 'I': return platform::TimeText(false, false);
    case 'J': return texts::FormatDate(platform::DateText(), 0);
    case 'M': return NumText(User().get(UserRecord::minutesToday));
    case 'N': return "00";
    case 'O': return NumText(Info(ExitInfo::timeLeft));
    case 'P': return "00";
    case 'R': return NumText(Info(ExitInfo::baud));
    case 'S': return Text(WeekdayName().substr(0, 3));
    case 'V': return Info(ExitInfo::eventTime);
    case 'W': return util::PadLeftWith(NumText(state::Door.NodeNumber), 2, '0');
    default: return {};
  }
}

Text CtrlFValue(char code) {
  using U = UserRecord;
  switch (code) {
    case 'A': return User().get(U::name);
    case 'B': return User().get(U::location);
    case 'C': return "Unknown";
    case 'D': return User().get(U::dataPhone);
    case 'E': return User().get(U::voicePhone);
    case 'F': return Date(U::lastDate);
    case 'G': return User().get(U::lastTime);
    case 'H': return Text(texts::FormatFlags(User().get(U::flagsA)));
    case 'I': return Text(texts::FormatFlags(User().get(U::flagsB)));
    case 'J': return Text(texts::FormatFlags(User().get(U::flagsC)));
    case 'K': return Text(texts::FormatFlags(User().get(U::flagsD)));
    case 'L': return NumText(User().get(U::credit));
    case 'M': return NumText(User().get(U::msgsPosted));
    case 'N': return NumText(User().get(U::lastRead));
    case 'O': return NumText(User().get(U::security));
    case 'P': return NumText(User().get(U::calls));
    case 'Q': return NumText(User().get(U::uploads));
    case 'R': return NumText(User().get(U::uploadsKB));
    case 'S': return NumText(User().get(U::downloads));
    case 'T': return NumText(User().get(U::downloadsKB));
    case 'U': return NumText(User().get(U::minutesToday));
    case 'V': return NumText(User().get(U::screenLength));
    case 'W': return FirstName();
    case 'X': return Bit(U::attribute1, 3);
    case 'Y': return Bit(U::attribute1, 2);
    case 'Z': return Bit(U::attribute1, 1);
    case '0': return Bit(U::attribute1, 6);
    case '1': return Bit(U::attribute1, 7);
    case '2': return Bit(U::attribute2, 0);
    case '3': return User().get(U::handle);
    case '4': return Date(U::firstDate);
    case '5': return Date(U::birthDate);
    case '6': return Date(U::subDate);
    case '8': return Bit(U::attribute2, 1);
    case ';': return Bit(U::attribute2, 2);
    case '<':
      return texts::GetText(static_cast<std::uint16_t>(texts::kTextDateFormatNameBase + User().get(U::dateFormat)));
    case '=': return YesNo(!User().get(U::forwardTo).empty());
    case '>': {
      const Text forward = User().get(U::forwardTo);
      return forward.empty() ? texts::GetText(texts::kTextNobody) : forward;
    }
    case '?': return Ratio(User().get(U::downloads), User().get(U::uploads));
    case '@': return Ratio(User().get(U::downloadsKB), User().get(U::uploadsKB));
    case '[': return NumText(Info(ExitInfo::downloadLimit));
    case '\\': return texts::Language.LanguageName;
    case ']': return User().get(U::comment);
    case '$': return User().get(U::address1);
    case '%': return User().get(U::address2);
    case '&': return User().get(U::address3);
    case '\'': return texts::GetText(static_cast<std::uint16_t>(texts::kTextSexUnknown + User().get(U::sex)));
    case '!': return Text(std::string(1, static_cast<char>(User().get(U::protocol))));
    case '(': return Bit(U::attribute2, 7);
    case '#': return GroupName('F', User().get(U::fileGroup));
    case ')': return GroupName('M', User().get(U::msgGroup));
    case '*': return NumText(User().get(U::fileGroup));
    case '+': return NumText(User().get(U::msgGroup));
    default: return {};
  }
}

// ---- Control-code layer ----

void ShowFile(std::string_view name) {
  if (Codes.UntrustedText) return;
  state::FileDisplayService().ShowFile(name);
}

void RunCommandLine(std::string_view commandLine) {
  if (Codes.UntrustedText) return;
  auto saved = SaveScreenRect(1, 1, 80, 25);
  platform::ClrScr();
  state::ProgramRunnerService().RunProgram(commandLine, state::ProgramKind::Program);
  RestoreScreenRect(std::move(saved));
}

// Ctrl-K codes that act rather than give a value.
constexpr bool IsCtrlKAction(char code) {
  return code == 'X' || code == '[' || code == '\\' || code == ']' || code == '!';
}

void StartGathering(ControlState state) {
  Codes.Control = state;
  Codes.Gathered.clear();
}

Text TakeGathered() {
  Text text(Codes.Gathered);
  Codes.Control = ControlState::Idle;
  Codes.Gathered.clear();
  return text;
}

void ActOnCtrlK(char code) {
  switch (code) {
    case 'X':
      if (!state::Door.LocalMode) serial::SetDtr(false);
      break;
    case '[': StartGathering(ControlState::ColourCode); break;
    case '\\': ClearToEndOfLine(); break;
    case ']': StartGathering(ControlState::TextNumber); break;
    case '!': StartGathering(ControlState::FileName); break;
    default: break;
  }
}

// The control characters that act on their own; every other character is shown as it is.
enum class ControlChar : std::uint8_t { None, WaitForEnter, CtrlF, CallerBell, CtrlK, Pause, CommandLine, Swallowed };

constexpr std::array<ControlChar, 256> MakeControlChars() {
  std::array<ControlChar, 256> t{};
  t[0x01] = ControlChar::WaitForEnter;  // Ctrl-A
  t[0x06] = ControlChar::CtrlF;
  t[0x07] = ControlChar::CallerBell;  // Ctrl-G: the caller's bell only
  t[0x0B] = ControlChar::CtrlK;
  t[0x17] = ControlChar::Pause;        // Ctrl-W: a second's pause
  t[0x18] = ControlChar::CommandLine;  // Ctrl-X: a command line follows
  t[0x1A] = ControlChar::Swallowed;    // Ctrl-Z
  return t;
}
constexpr auto kControlChars = MakeControlChars();

Text ControlLayer(char ch) {
  const char u = util::UpCaseChar(ch);
  switch (Codes.Control) {
    case ControlState::FileName:
      if (ch == '|') {
        ShowFile(TakeGathered());
      } else {
        Codes.Gathered.push_back(ch);
      }
      return {};
    case ControlState::CommandLine:
      if (ch == '|') {
        RunCommandLine(TakeGathered());
      } else {
        Codes.Gathered.push_back(ch);
      }
      return {};
    case ControlState::ColourCode:
      Codes.Gathered.push_back(u);
      if (Codes.Gathered.size() == 2) {
        platform::SetTextAttr(util::HexToByte(TakeGathered()));
        SendAttribute();
      }
      return {};
    case ControlState::TextNumber:
      Codes.Gathered.push_back(u);
      if (Codes.Gathered.size() < 3) return {};
      return texts::GetText(static_cast<std::uint16_t>(util::TextToNum(TakeGathered())));
    case ControlState::AfterCtrlK:
      Codes.Control = ControlState::Idle;
      if (IsCtrlKAction(u)) {
        ActOnCtrlK(u);
        return {};
      }
      return CtrlKValue(u);
    case ControlState::AfterCtrlF: Codes.Control = ControlState::Idle; return CtrlFValue(u);
    case ControlState::Idle: break;
  }
  switch (kControlChars[static_cast<std::uint8_t>(ch)]) {
    case ControlChar::WaitForEnter: state::KeyInputService().WaitForKeyIn("\r"); return {};
    case ControlChar::CtrlF: Codes.Control = ControlState::AfterCtrlF; return {};
    case ControlChar::CallerBell: serial::SendChar(0x07); return {};
    case ControlChar::CtrlK: Codes.Control = ControlState::AfterCtrlK; return {};
    case ControlChar::Pause: state::KeyInputService().Delay(1000); return {};
    case ControlChar::CommandLine:
      if (state::Config.bbsConfig.get(state::BbsConfig::allowTextCommands)) {
        StartGathering(ControlState::CommandLine);
      }
      return {};
    case ControlChar::Swallowed: return {};
    case ControlChar::None: break;
  }
  return Text(std::string_view(&ch, 1));
}

// The value of Ctrl-F or Ctrl-K followed by `letter`, without acting and without touching the
// interpreter's state: the Ctrl-K codes that act give nothing.
Text ControlCodeValue(char control, char letter) {
  const char u = util::UpCaseChar(letter);
  if (control == kCtrlF) return CtrlFValue(u);
  if (IsCtrlKAction(u)) return {};
  return CtrlKValue(u);
}

}  // namespace

bool CodesIdle() { return Codes.CodeBuffer.empty() && Codes.Control == ControlState::Idle; }

bool PassesUnchanged(std::uint8_t ch) {
  return ch != static_cast<std::uint8_t>(kBacktick) && kControlChars[ch] == ControlChar::None;
}

std::size_t VisibleWidth(std::string_view text) {
  std::string s(text);
  for (std::size_t pos = s.find(kBacktick); pos != std::string::npos; pos = s.find(kBacktick)) {
    std::size_t end = pos + 1;
    while (end < s.size() && IsCodeLetterOrArgument(util::UpCaseChar(s[end]))) ++end;
    if (end < s.size() && s[end] == ':') ++end;
    s.erase(pos, end - pos);
  }
  std::size_t width = 0;
  for (const char control : {kCtrlF, kCtrlK}) {
    std::string rest;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == control && i + 1 < s.size()) {
        width += ControlCodeValue(control, s[i + 1]).size();
        ++i;
      } else {
        rest += s[i];
      }
    }
    s = std::move(rest);
  }
  return width + std::min(s.find_first_of("\r\n"), s.size());
}

void ForgetUnfinishedCommand() {
  if (Codes.Control == ControlState::FileName || Codes.Control == ControlState::CommandLine) {
    static_cast<void>(TakeGathered());
  }
}

// "`F15:" takes five calls: four return nothing while the buffer grows, and the colon sets
// foreground 15 and returns nothing either.
Text InterpretOutputChar(std::uint8_t byte) {
  const char ch = static_cast<char>(byte);
  if (ch == kBacktick || !Codes.CodeBuffer.empty()) return BacktickLayer(ch);
  return ControlLayer(ch);
}

}  // namespace tolven::output
