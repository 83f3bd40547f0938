// The caller's bytes turned into keys: the decoder on its own, and the whole way in through the
// caller's link, PollInput and DoorReadKey.
//
// Input: byte 0 bit 0 picks the way (0: the decoder alone, 1: through the link). The rest is
// split in two halves: the caller's bytes, and one timing byte per caller byte. For the decoder
// alone a timing byte t with bit 7 set means that after that byte up to t & 7Fh tests for the
// next byte find nothing. Through the link the caller sends all the bytes and then hangs up, so
// a sequence still open waits until the carrier is seen to be gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/harness.h"
#include "runtime/bbsfiles/config.h"
#include "runtime/doorrun/drop_files.h"
#include "runtime/doorrun/reset.h"
#include "runtime/doorrun/startup.h"
#include "runtime/input/caller_decoder.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/keys.h"
#include "runtime/output/device.h"

namespace {

using namespace tolven;
using input::CallerDecoder;

void Check(bool holds) {
  if (!holds) std::abort();
}

// A complete result has at most three key bytes; one that is not complete has none.
void CheckResult(const CallerDecoder::Result& r) {
  Check(r.keys.size() <= 3);
  if (!r.complete) Check(r.keys.empty());
}

void DecodeAlone(std::string_view bytes, std::string_view timing) {
  CallerDecoder decoder;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    CheckResult(decoder.Feed(static_cast<std::uint8_t>(bytes[i])));
    const std::uint8_t t = static_cast<std::uint8_t>(timing[i]);
    if (!(t & 0x80)) continue;
    for (int n = t & 0x7F; n > 0 && decoder.state() != CallerDecoder::State::Ground; --n) {
      const CallerDecoder::Result r = decoder.NoByte();
      CheckResult(r);
      if (r.complete) Check(decoder.state() == CallerDecoder::State::Ground);
    }
  }
  // A sequence with a time limit ends within its patience when nothing more comes.
  const CallerDecoder::Patience patience = decoder.patience();
  if (decoder.state() != CallerDecoder::State::Ground && patience.emptyTests > 0) {
    bool ended = false;
    for (int n = 0; n < patience.emptyTests && !ended; ++n) {
      const CallerDecoder::Result r = decoder.NoByte();
      CheckResult(r);
      ended = r.complete;
    }
    Check(ended);
  }
}

void DecodeThroughLink(std::string_view bytes) {
  const fuzz::ScratchDir& scratch = fuzz::ScratchDir::Get();
  fuzz::WorkingClock clock(1, 1);
  platform::SetClock(&clock);
  fuzz::DiscardingPort port;
  port.input = bytes;
  port.hangUpAtEnd = true;
  fuzz::RunUntilEnd([&] {
    state::Door.ProgramDir = scratch.Dos();
    state::Door.StartDir = scratch.Dos();
    bbsfiles::SetConfigDefaults();
    state::Config.bbsConfig.set(state::BbsConfig::logFileName, "Z:\\DEV\\NULL");
    state::Drop.exitInfo.set(state::ExitInfo::timeLeft, std::uint16_t{2});
    state::Door.DoorStarted = true;
    fuzz::ConnectCaller(port);
    output::InstallOutputDevice();
    input::HotKeys.InactivityHook = input::DefaultInactivityHook;
    // Keys are read until the caller, having sent everything, hangs up; the poll after that
    // ends the call.
    for (;;) {
      input::DoorReadKey();
      Check(input::Keys.RemoteKeyBuffer.size() <= 252);
    }
  });
  platform::SetClock(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  ResetRuntimeState();
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t half = rest.size() / 2;
  if (data[0] & 0x01) {
    DecodeThroughLink(rest);
  } else {
    DecodeAlone(rest.substr(0, half), rest.substr(half, half));
  }
  ResetRuntimeState();
  return 0;
}
