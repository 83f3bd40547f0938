// What the fuzz targets share: a scratch directory for the whole run, a clock on which time
// passes as the program works (so every wait and every long run of output ends, without real
// time passing), a caller link that takes everything and sends nothing, and the run of one
// input, which stops where the program would have ended.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console/clock.h"
#include "platform/console/console.h"
#include "platform/dos/dos.h"
#include "platform/dos/halt.h"
#include "platform/ports/port_driver.h"
#include "runtime/serial/port.h"

namespace tolven::fuzz {

// A directory under /tmp for the files one input is made into; removed when the run ends.
class ScratchDir {
 public:
  static const ScratchDir& Get() {
    static const ScratchDir dir;
    return dir;
  }
  const std::string& Linux() const { return linux_; }  // ends in "/"
  std::string_view Dos() const { return dos_; }        // ends in "\"
  std::string Path(std::string_view name) const { return linux_ + std::string(name); }
  std::string DosPath(std::string_view name) const { return dos_ + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const {
    const std::string path = Path(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  void Remove(std::string_view name) const { ::unlink(Path(name).c_str()); }

  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(linux_, ignored);
  }

 private:
  ScratchDir() {
    char pattern[] = "/tmp/tolven-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    linux_ = std::string(pattern) + "/";
    dos_ = platform::dos::ToDosPath(pattern);
    if (dos_.empty() || dos_.back() != '\\') dos_ += '\\';
    // The BBS directory never comes from the environment.
    ::unsetenv("RA");
  }
  std::string linux_, dos_;
};

// How deep the program's calls have gone below the start of the current input, in bytes of
// stack. Text that makes the output device call itself without end (a pattern repeat whose
// pattern completes a new repeat) shows here long before the stack runs out.
inline char* stackBase = nullptr;
inline std::size_t StackUsed() {
  char here = 0;
  if (stackBase == nullptr) return 0;
  return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(stackBase) -
                                  reinterpret_cast<std::uintptr_t>(&here));
}
inline constexpr std::size_t kStackLimit = 256 * 1024;

// Time moves `step` ticks for every `every` readings of the tick counter, and a tick for every
// idle wait; an idle wait also finds the sysop's Enter key waiting, so a wait for Enter ends
// at once and any other wait ends when the door's time is up.
class WorkingClock : public platform::FakeClock {
 public:
  WorkingClock(std::uint32_t every, std::uint32_t step) : every_(every), step_(step) {}
  std::uint32_t Ticks() override {
    if (StackUsed() > kStackLimit) {
      std::fprintf(stderr, "runaway recursion: %zu bytes of stack\n", StackUsed());
      std::abort();
    }
    if (++readings_ % every_ == 0) AdvanceTicks(step_);
    return FakeClock::Ticks();
  }
  void IdleWait() override {
    FakeClock::IdleWait();
    if (platform::Screen.pendingKeys.empty()) platform::PushKeys("\r");
  }

 private:
  std::uint32_t every_, step_;
  std::uint64_t readings_ = 0;
};

// A caller who is connected, sends nothing and takes everything; lowering DTR hangs up.
class DiscardingPort : public platform::PortDriver {
 public:
  std::uint16_t Initialize() override { return platform::kFossilSignature; }
  void Deinitialize() override {}
  std::uint16_t Status() override {
    if (hangUpAtEnd && inputAt == input.size()) carrier = false;
    std::uint16_t status = platform::kStatusOutputEmpty;
    if (carrier) status |= platform::kStatusCarrier;
    if (carrier && inputAt < input.size()) status |= platform::kStatusInputReady;
    return status;
  }
  void Transmit(std::uint8_t) override { ++sent; }
  std::uint8_t Receive() override { return inputAt < input.size() ? static_cast<std::uint8_t>(input[inputAt++]) : 0; }
  void PurgeOutput() override {}
  void SetDtr(bool raise) override {
    if (!raise) carrier = false;
  }
  void SetBreak(bool) override {}

  bool carrier = true;
  std::string_view input;    // what the caller sends, in order
  bool hangUpAtEnd = false;  // the caller hangs up once everything is sent
  std::size_t inputAt = 0;
  std::uint64_t sent = 0;
};

// Opens port 0 over `port` (which the caller keeps).
inline void ConnectCaller(DiscardingPort& port) {
  struct Forwarder : platform::PortDriver {
    explicit Forwarder(DiscardingPort& p) : target(p) {}
    std::uint16_t Initialize() override { return target.Initialize(); }
    void Deinitialize() override { target.Deinitialize(); }
    std::uint16_t Status() override { return target.Status(); }
    void Transmit(std::uint8_t ch) override { target.Transmit(ch); }
    std::uint8_t Receive() override { return target.Receive(); }
    void PurgeOutput() override { target.PurgeOutput(); }
    void SetDtr(bool raise) override { target.SetDtr(raise); }
    void SetBreak(bool on) override { target.SetBreak(on); }
    DiscardingPort& target;
  };
  serial::SetDriverFactory([&port](std::uint16_t) { return std::make_unique<Forwarder>(port); });
  serial::SetPortNumber(0);
  serial::OpenPort();
}

// Runs `body` and stops where the program would end (Halt, RunError); any other exception
// escapes and is a finding. Answers whether the body ran to its end.
template <typename Body>
bool RunUntilEnd(Body&& body) {
  char base = 0;
  stackBase = &base;
  try {
    body();
    return true;
  } catch (const platform::ProgramEnd&) {
    return false;
  }
}

}  // namespace tolven::fuzz
