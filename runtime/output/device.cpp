// The output device. A write operation collects its text in a 128-byte transfer buffer; each
// full buffer, and what is left when the operation ends, is one transfer: the piece goes
// through WriteDeviceBuffer (centring, stop keys, AVATAR recogniser, inline codes, send,
// local render) and then input is polled (plain text: once per 4 KiB or 2 ms of it). Every operation has its own
// buffer, so a write made by a stage below (a nested write) is processed completely before the outer piece goes on.
//
// Plain text is the common case: while no stop key is armed and neither the recogniser nor
// the interpreter is in the middle of something, a run of bytes that both pass unchanged is
// sent and rendered in one go.
#include "runtime/output/device.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/console/console.h"
#include "platform/console/multitasker.h"
#include "runtime/output/emulation.h"
#include "runtime/output/inline_codes.h"
#include "runtime/output/render.h"
#include "runtime/serial/port.h"
#include "runtime/state/door_state.h"
#include "runtime/state/services.h"
#include "util/byte_scan.h"
#include "util/text.h"

namespace tolven::output {

util::ModuleState<DeviceState> Device;

namespace {

// Bytes that the AVATAR recogniser and the inline code interpreter both give back unchanged
// when neither is gathering anything, as they answer it.
std::array<bool, 256> MakePassesUnchanged() {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    t[byte] = AvatarPassesUnchanged(byte) && PassesUnchanged(byte);
  }
  return t;
}
const std::array<bool, 256> kPassesUnchanged = MakePassesUnchanged();

// Where the run of bytes from `i` that pass unchanged ends. Only a control or a backtick can
// end one (the output stages act on nothing else).
std::size_t PlainRunEnd(std::string_view piece, std::size_t i) {
  for (;; ++i) {
    i = util::FindByteBelowOr(piece, i, 0x20, '`');
    if (i >= piece.size() || !kPassesUnchanged[static_cast<std::uint8_t>(piece[i])]) return i;
  }
}

// The door's screen sink: the caller's link, the device itself and the status page.
class DoorSink : public ScreenSink {
 public:
  void SendToCaller(std::string_view bytes) override { serial::SendString(bytes); }
  void WriteThrough(std::string_view text) override { Write(text); }
  bool StatusLineShown() override { return output::StatusLineShown(); }
};
DoorSink TheDoorSink;
ScreenSink* SinkInUse = &TheDoorSink;

bool StagesIdle() { return Device.StopKeys.empty() && AvatarIdle() && CodesIdle(); }

bool IsStopKey(std::uint8_t key) { return Device.StopKeys.find(static_cast<char>(key)) != std::string_view::npos; }

// Reads the waiting key: a stop key is put back and stops the output; any other is lost.
void CheckForStopKey() {
  const std::uint8_t key = state::KeyInputService().ReadKey();
  if (key == 0) {
    state::KeyInputService().ReadKey();
    return;
  }
  if (!IsStopKey(key)) return;
  Device.Stopped = true;
  state::KeyInputService().PutKeyBack(key);
}

void CentreLine(std::string_view piece) {
  const std::size_t width = VisibleWidth(piece);
  const int column = width > 80 ? 1 : 41 - static_cast<int>(width / 2);
  MoveCursor(column, platform::WhereY());
}

bool OpensWithCentring(std::string_view piece) {
  return piece.size() >= 3 && piece[0] == '`' && util::UpCaseChar(piece[1]) == 'C' && piece[2] == ':';
}

bool PollInputNow() {
  Device.bytesSincePoll = 0;
  Device.lastPoll = std::chrono::steady_clock::now();
  return state::KeyInputService().PollInput();
}

// Polls input once kPollEveryBytes have been handed over since the last poll, or kPollEvery has
// passed.
void PollInputWhenDue(std::size_t handedOver) {
  Device.bytesSincePoll += handedOver;
  if (Device.bytesSincePoll < kPollEveryBytes && std::chrono::steady_clock::now() - Device.lastPoll < kPollEvery) {
    return;
  }
  PollInputNow();
}

void ProcessChar(std::uint8_t ch) {
  if (!Device.StopKeys.empty() && PollInputNow()) CheckForStopKey();
  const util::Text recognised = AvatarPrepass(ch);
  util::Text shown;
  for (std::size_t i = 0; i < recognised.size(); ++i) shown += InterpretOutputChar(recognised.byte(i));
  serial::SendString(shown);
  RenderLocalText(shown);
}

void WriteLiteralBuffer(std::string_view piece) {
  if (Device.StopKeys.empty()) {
    serial::SendString(piece);
    RenderLocalText(piece);
    return;
  }
  for (std::size_t i = 0; i < piece.size() && !Device.Stopped; ++i) {
    if (PollInputNow()) CheckForStopKey();
    serial::SendString(piece.substr(i, 1));
    RenderLocalText(piece.substr(i, 1));
  }
}

enum class Stages { All, None };

// Returns whether the piece was plain text all through (no byte that a stage acted on).
bool WriteDeviceBuffer(std::string_view piece, Stages stages) {
  if (stages == Stages::None) {
    WriteLiteralBuffer(piece);
    return true;
  }
  if (OpensWithCentring(piece)) CentreLine(piece);
  bool plain = true;
  std::size_t i = 0;
  while (i < piece.size()) {
    if (Device.Stopped) return plain;  // the rest of the piece is dropped
    if (StagesIdle()) {
      const std::size_t end = PlainRunEnd(piece, i);
      if (end > i) {
        const std::string_view run = piece.substr(i, end - i);
        serial::SendString(run);
        RenderLocalText(run);
        i = end;
        continue;
      }
    }
    plain = false;
    ProcessChar(static_cast<std::uint8_t>(piece[i++]));
  }
  return plain;
}

// Plain text polls input only when a poll is due; a piece with stop keys armed, or one that a
// stage acted on (a code may have hung up, waited or changed the time), polls at once.
void Transfer(std::string_view piece, Stages stages = Stages::All) {
  const bool plain = WriteDeviceBuffer(piece, stages);
  if (plain && Device.StopKeys.empty()) {
    PollInputWhenDue(piece.size());
  } else {
    PollInputNow();
  }
}

// One write operation of `text` followed by `ending`.
void WriteOperation(std::string_view text, std::string_view ending, Stages stages = Stages::All) {
  if (!Device.Installed) {
    // The local console only; without a presenter the sysop also sees it on standard error.
    platform::SetConsoleEcho(true);
    platform::WriteText(text);
    platform::WriteText(ending);
    platform::SetConsoleEcho(false);
    return;
  }
  char buffer[kTransferBufferSize];
  std::size_t used = 0;
  for (std::string_view part : {text, ending}) {
    while (!part.empty()) {
      const std::size_t n = std::min(kTransferBufferSize - used, part.size());
      std::memcpy(buffer + used, part.data(), n);
      used += n;
      part.remove_prefix(n);
      if (used == kTransferBufferSize) {
        used = 0;
        Transfer(std::string_view(buffer, kTransferBufferSize), stages);
      }
    }
  }
  Transfer(std::string_view(buffer, used), stages);
}

}  // namespace

ScreenSink& Sink() { return *SinkInUse; }

void SetScreenSink(ScreenSink* sink) { SinkInUse = sink != nullptr ? sink : &TheDoorSink; }

void Write(std::string_view text) { WriteOperation(text, {}); }

void WriteLn(std::string_view text) { WriteOperation(text, "\r\n"); }

void WriteLiteral(std::string_view text) { WriteOperation(text, {}, Stages::None); }

void Flush() {
  // An explicit flush polls input in any case.
  if (Device.Installed) PollInputNow();
}

void InstallOutputDevice() { Device.Installed = true; }

void RestoreStandardStreams() { Device.Installed = false; }

void SetStopKeys(std::string_view keys) {
  Device.StopKeys = keys;
  Device.Stopped = false;
  if (!state::Door.LocalMode) serial::DrainOutput();
}

StopsSuspended::StopsSuspended() : savedStopKeys_(Device.StopKeys), savedStopped_(Device.Stopped) {
  Device.StopKeys.clear();
  Device.Stopped = false;
}

StopsSuspended::~StopsSuspended() {
  Device.StopKeys = savedStopKeys_;
  Device.Stopped = savedStopped_;
}

bool StopRequested() {
  if (Device.StopKeys.empty()) return state::KeyInputService().PollInput();
  if (Device.Stopped) return true;
  if (!state::KeyInputService().PollInput()) return false;
  const std::uint8_t key = state::KeyInputService().ReadKey();
  if (key == 0) {
    state::KeyInputService().ReadKey();
    return false;
  }
  if (!IsStopKey(key)) return false;
  state::KeyInputService().PutKeyBack(key);
  return true;
}

bool OutputStopped() { return Device.Stopped; }

void WriteUnstopped(std::string_view text) {
  const util::Text keys = Device.StopKeys;
  const bool stopped = Device.Stopped;
  Device.StopKeys.clear();
  Write(text);
  Device.StopKeys = keys;
  Device.Stopped = stopped;
}

char WaitForStopKey() {
  while (!StopRequested()) platform::ReleaseTimeSlice();
  const char key = static_cast<char>(state::KeyInputService().ReadKey());
  if (!state::Door.LocalMode) serial::PurgeOutput();
  Device.StopKeys.clear();
  Device.Stopped = false;
  return key;
}

util::Text ReadDeviceLine() {
  // The 128-byte input buffer holds the line and its CR LF: further printable keys are ignored.
  constexpr std::size_t kMaxLine = kTransferBufferSize - 2;
  util::Text line;
  for (;;) {
    const std::uint8_t key = state::KeyInputService().ReadKey();
    if (key == 0) {
      state::KeyInputService().ReadKey();
    } else if (key == 0x08) {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (key == 0x0D) {
      WriteLn();
      break;
    } else if (key >= 0x20 && line.size() < kMaxLine) {
      const char ch = static_cast<char>(key);
      Write(ch == '`' ? std::string_view("``") : std::string_view(&ch, 1));
      line.push_back(ch);
    }
  }
  state::KeyInputService().PollInput();
  return line;
}

}  // namespace tolven::output
