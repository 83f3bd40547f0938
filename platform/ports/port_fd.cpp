#include "platform/ports/port_fd.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/console/clock.h"
#include "platform/console/standard_error.h"
#include "platform/dos/halt.h"
#include "platform/dos/system_calls.h"
#include "util/module_state.h"

namespace tolven::platform::port {
namespace {

// How often a wait without a time limit looks whether the program has been asked to end.
constexpr int kEndCheckMilliseconds = 100;
// Once the call ends, output the caller has taken nothing of for this long is dropped.
constexpr std::uint32_t kGiveUpTicks = 18;

std::function<void()> SendWaitHook;
const util::ResetAction kSendWaitHookReset([] { SendWaitHook = nullptr; });

bool IsSocketFd(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// Set by SIGIO: bytes or a hang-up have arrived on a link that signals its input.
volatile std::sig_atomic_t InputSignalled = 0;
extern "C" void OnInputSignal(int) { InputSignalled = 1; }

// Asks the kernel to signal this thread (SIGIO) when bytes or a hang-up arrive on a socket or
// pipe, so that a status request need not read to find out. The signal comes before the call
// that caused it returns when that call is this thread's own. False when it cannot be had.
bool SignalOnInput(int fd, int flags) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode))) return false;
  static const bool handled = [] {
    struct sigaction action {};
    action.sa_handler = OnInputSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGIO, &action, nullptr) == 0;
  }();
  const f_owner_ex owner{F_OWNER_TID, ::gettid()};
  return handled && ::fcntl(fd, F_SETOWN_EX, &owner) == 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK | O_ASYNC) == 0;
}

}  // namespace

DescriptorLink::DescriptorLink(std::string link) : link_(std::move(link)) {}

DescriptorLink::~DescriptorLink() {
  if (initialized_) {
    RemoveWaitSource(this);
    RestoreDescriptors();
  }
}

void DescriptorLink::Attach(int inFd, int outFd, bool owned) {
  inFd_ = inFd;
  outFd_ = outFd;
  adopt_ = owned;
}

bool DescriptorLink::AttachSocket(const SocketSource& source) {
  if (inFd_ >= 0) return true;
  std::string why;
  Descriptor socket = source(why);
  if (!socket.Valid()) {
    Fail(why);
    return false;
  }
  const int one = 1;
  ::setsockopt(socket.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  const int fd = socket.Release();
  Attach(fd, fd, true);
  return true;
}

std::uint16_t DescriptorLink::Initialize() {
  if (initialized_) return kFossilSignature;
  if (!Connect()) return 0;
  if (!hungUp_) {
    const int inFlags = ::fcntl(inFd_, F_GETFL);
    const int outFlags = ::fcntl(outFd_, F_GETFL);
    if (inFlags < 0 || outFlags < 0) {
      Fail("descriptor " + std::to_string(inFlags < 0 ? inFd_ : outFd_) + " is not open");
      return 0;
    }
    if ((inFlags & O_ACCMODE) == O_WRONLY || (outFlags & O_ACCMODE) == O_RDONLY) {
      Fail("descriptor " + std::to_string(inFd_) + " cannot be read and written");
      return 0;
    }
    // Only a descriptor found open becomes the link's own: closing a number that was not
    // open could later close a file that reused it.
    if (adopt_) {
      ownedIn_.Reset(inFd_);
      if (outFd_ != inFd_) ownedOut_.Reset(outFd_);
      adopt_ = false;
    }
    savedInFlags_ = inFlags;
    savedOutFlags_ = outFlags;
    ::fcntl(inFd_, F_SETFL, inFlags | O_NONBLOCK);
    if (outFd_ != inFd_) ::fcntl(outFd_, F_SETFL, outFlags | O_NONBLOCK);
    NoteCallerLink(inFd_, outFd_);
    isSocket_ = IsSocketFd(outFd_);
    isTerminal_ = ::isatty(inFd_) == 1;
    signalsInput_ = !isTerminal_ && SignalOnInput(inFd_, inFlags);
    if (termios settings{}; isTerminal_ && ::tcgetattr(inFd_, &settings) == 0) {
      savedTerminal_ = settings;
      ::cfmakeraw(&settings);
      ::tcsetattr(inFd_, TCSANOW, &settings);
    }
    carrier_ = true;
  }
  lastLook_ = std::chrono::steady_clock::now();
  AddWaitSource(this);
  initialized_ = true;
  return kFossilSignature;
}

void DescriptorLink::Deinitialize() {
  if (!initialized_) return;
  // The caller sees everything sent so far before anyone else writes to the link.
  WriteAll();
  RemoveWaitSource(this);
  RestoreDescriptors();
  initialized_ = false;
}

void DescriptorLink::RestoreDescriptors() {
  if (hungUp_) return;
  if (savedTerminal_) ::tcsetattr(inFd_, TCSADRAIN, &*savedTerminal_);
  savedTerminal_.reset();
  ::fcntl(inFd_, F_SETFL, savedInFlags_);
  if (outFd_ != inFd_) ::fcntl(outFd_, F_SETFL, savedOutFlags_);
  signalsInput_ = false;
}

std::uint16_t DescriptorLink::Status() {
  if (!initialized_) return ReleasedStatus();
  switch (LookDue()) {
    case LookKind::None: break;
    case LookKind::Input: LookForInput(); break;
    case LookKind::Full: Look(); break;
  }
  if (statusesSinceTransmit_ < 2) ++statusesSinceTransmit_;
  std::uint16_t status = 0;
  if (carrier_) status |= kStatusCarrier;
  if (!received_.Empty()) status |= kStatusInputReady;
  if (transmit_.Empty()) status |= kStatusOutputEmpty;
  lossUntold_ = false;
  return status;
}

// While the program sends, the link is looked at in full (output written out) only every
// kLookEveryBytes or kLookEvery. The status right after a transmit is the sender's own check
// of the carrier and answers from what the link knows, sending nothing; the one after it (the program polls
// input between two pieces of output) reads what has arrived. A program that asks again and
// again without sending waits for something: each request looks in full, unless an idle wait
// has just looked for it.
DescriptorLink::LookKind DescriptorLink::LookDue() const {
  if (!carrier_ || statusesSinceTransmit_ == 0) return LookKind::None;
  if (handedSinceLook_ > 0 &&
      (handedSinceLook_ >= kLookEveryBytes || std::chrono::steady_clock::now() - lastLook_ >= kLookEvery)) {
    return LookKind::Full;
  }
  const bool signalled = signalsInput_ && InputSignalled != 0;
  if (quietAfterWait_ && !signalled && std::chrono::steady_clock::now() - lastLook_ < kLookEvery) {
    return LookKind::None;
  }
  if (statusesSinceTransmit_ > 1 || handedSinceLook_ == 0) return LookKind::Full;
  return signalsInput_ && !signalled ? LookKind::None : LookKind::Input;
}

// A released port (Deinitialize) keeps the call, as a FOSSIL driver's status goes on showing
// the line after deinitialising: carrier stays until the line itself is gone, and nothing is
// left to send. The link's bytes are not read: they belong to whoever uses the link now.
std::uint16_t DescriptorLink::ReleasedStatus() {
  if (carrier_ && !hungUp_) {
    pollfd fd{inFd_, 0, 0};
    if ((sys::Poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) || !LineCarrier())
      LoseCarrier();
  }
  lossUntold_ = false;
  return carrier_ ? kStatusCarrier | kStatusOutputEmpty : 0;
}

void DescriptorLink::LookForInput() {
  InputSignalled = 0;
  ReadSome();
  if (carrier_ && !LineCarrier()) LoseCarrier();
}

void DescriptorLink::Look() {
  handedSinceLook_ = 0;
  quietAfterWait_ = false;
  lastLook_ = std::chrono::steady_clock::now();
  const bool wrote = WriteSome();
  LookForInput();
  // Stuck output: wait up to a tick for room, so that a loop asking for status until the
  // output is out does not spin.
  if (carrier_ && !wrote && !transmit_.Empty() && !DiscardStuckOutput()) IdleWait();
}

void DescriptorLink::Transmit(std::uint8_t ch) { TransmitRun({&ch, 1}); }

void DescriptorLink::TransmitRun(std::span<const std::uint8_t> bytes) {
  if (!initialized_ || !carrier_ || bytes.empty()) return;
  QueueText(bytes);
  handedSinceLook_ += bytes.size();
  statusesSinceTransmit_ = 0;
  if (transmit_.Size() >= kWriteOutBytes) WriteSome();
}

void DescriptorLink::QueueRun(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty() && carrier_) {
    if (transmit_.Full()) [[unlikely]] {
      MakeRoom();
      continue;
    }
    const std::size_t n = std::min(bytes.size(), transmit_.Room());
    std::memcpy(transmit_.Tail(), bytes.data(), n);
    transmit_.Grow(n);
    bytes = bytes.subspan(n);
  }
}

// Protocol bytes (telnet) go out with the text, also before Initialize has brought carrier.
void DescriptorLink::Queue(std::uint8_t byte) {
  if (transmit_.Full()) MakeRoom();
  if (!transmit_.Full() && (carrier_ || !initialized_)) transmit_.Push(byte);
}

void DescriptorLink::MakeRoom() {
  for (;;) {
    transmit_.Compact();
    if (!carrier_ || !transmit_.Full()) return;
    if (WriteSome()) continue;
    if (DiscardStuckOutput()) return;
    WaitForRoom();
  }
}

// The program goes on polling while it waits (the door-run watch, the sysop's keys, signals),
// so whatever ends the call ends this wait too; the wait itself lasts at most a tick.
void DescriptorLink::WaitForRoom() {
  struct Held {
    explicit Held(bool& flag) : flag(flag), was(std::exchange(flag, true)) {}
    ~Held() { flag = was; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool& flag;
    bool was;
  } held(waitingForRoom_);
  RunSendWaitHook();
  if (carrier_ && !transmit_.Empty()) IdleWait();
}

// The call ends (a signal, the time limit, the sysop) while the caller takes no more output:
// what is waiting to be sent is dropped once the caller has taken nothing for a while, as if
// the caller had taken it, so that no wait for that output keeps the program from ending. A
// caller who reads slowly keeps getting every byte.
bool DescriptorLink::DiscardStuckOutput() {
  if (!EndRequested()) return false;
  const std::uint32_t now = TickCount();
  if (!stalledSince_) stalledSince_ = now;
  if (now >= *stalledSince_ && now - *stalledSince_ < kGiveUpTicks) return false;
  transmit_.Clear();
  return true;
}

std::uint8_t DescriptorLink::Receive() {
  if (!initialized_) return 0;
  while (received_.Empty()) {
    if (!carrier_) return 0;
    WriteSome();
    ReadSome();
    if (received_.Empty() && carrier_) WaitFor(POLLIN, -1);
  }
  return received_.Pop();
}

void DescriptorLink::PurgeOutput() {
  transmit_.Clear();
  if (isTerminal_ && carrier_) ::tcflush(outFd_, TCOFLUSH);
}

void DescriptorLink::SetDtr(bool raise) {
  // The link is up from Initialize on; only lowering does anything.
  if (raise || hungUp_ || !initialized_) return;
  WriteSome();
  RestoreDescriptors();
  HangUpLine();
  hungUp_ = true;
  LoseCarrier();
}

void DescriptorLink::HangUpLine() {
  if (isSocket_) {
    ::shutdown(outFd_, SHUT_RDWR);
    return;
  }
  if (ownedIn_.Valid()) {
    ownedIn_.Reset();
    ownedOut_.Reset();
    return;
  }
  // Descriptors the link does not own (standard input and output) stay open on /dev/null,
  // so that nothing else is ever written to a descriptor number reused by a later open.
  Descriptor null(sys::Open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null.Valid()) {
    ::dup2(null.Get(), inFd_);
    ::dup2(null.Get(), outFd_);
  }
}

void DescriptorLink::SetBreak(bool on) {
  if (isTerminal_ && carrier_) ::ioctl(outFd_, on ? TIOCSBRK : TIOCCBRK);
}

std::string DescriptorLink::InheritedLink() const {
  if (hungUp_) return {};
  return "fd:" + std::to_string(inFd_);
}

// A full receive buffer takes nothing more, so a caller typing ahead never wakes a wait.
int DescriptorLink::InputFd() const {
  return initialized_ && carrier_ && received_.Size() < kReceiveBufferSize && !ReadingHeld() ? inFd_ : -1;
}

int DescriptorLink::PendingOutputFd() const { return initialized_ && carrier_ && !transmit_.Empty() ? outFd_ : -1; }

void DescriptorLink::FlushOutput() {
  if (initialized_ && carrier_) WriteSome();
}

void DescriptorLink::WriteOut() {
  if (initialized_ && carrier_) Look();
}

// A wait that saw neither input nor a hang-up, with nothing left to send, has done what a look
// does: its sources wrote out their output just before it.
void DescriptorLink::AfterWait(bool inputReady) {
  handedSinceLook_ = 0;
  lossUntold_ = false;
  quietAfterWait_ = !inputReady && initialized_ && transmit_.Empty();
  if (quietAfterWait_) lastLook_ = std::chrono::steady_clock::now();
}

// Output waiting for the caller to take it may be given up on after a while, and some lines
// tell of a lost carrier only when asked: either keeps the wait to a tick. A carrier lost while
// writing out before the wait leaves nothing to wake it, so that wait does not sleep at all.
int DescriptorLink::WaitLimitMicroseconds() const {
  if (lossUntold_) return 0;
  const bool lookSoon = initialized_ && carrier_ && (!transmit_.Empty() || CarrierOnlyWhenAsked());
  return lookSoon ? kTickMicroseconds : -1;
}

void DescriptorLink::LoseCarrier() {
  if (carrier_) lossUntold_ = true;
  carrier_ = false;
  transmit_.Clear();
}

bool DescriptorLink::WriteSome() {
  bool wrote = false;
  while (carrier_ && !transmit_.Empty()) {
    const ssize_t n = isSocket_ ? sys::Send(outFd_, transmit_.Data(), transmit_.Size(), MSG_NOSIGNAL)
                                : sys::Write(outFd_, transmit_.Data(), transmit_.Size());
    if (n > 0) {
      transmit_.Consume(static_cast<std::size_t>(n));
      wrote = true;
      stalledSince_.reset();
      continue;
    }
    const IoFailure failure = n == 0 ? IoFailure::WouldBlock : ClassifyErrno(errno);
    if (failure == IoFailure::Interrupted) continue;
    if (failure != IoFailure::WouldBlock) LoseCarrier();
    break;
  }
  return wrote;
}

void DescriptorLink::WriteAll() {
  while (carrier_ && !transmit_.Empty()) {
    if (WriteSome()) continue;
    if (DiscardStuckOutput()) break;
    WaitForRoom();
  }
}

void DescriptorLink::ReadSome() {
  if (!carrier_ || ReadingHeld()) return;
  if (received_.Room() == 0) received_.Compact();
  // What does not fit stays in the descriptor, and no further signal comes for it.
  if (received_.Room() == 0) InputSignalled = 1;
  while (carrier_ && received_.Room() > 0) {
    std::uint8_t bytes[kReceiveBufferSize];
    const std::size_t room = received_.Room();
    const ssize_t n = sys::Read(inFd_, bytes, room);
    if (n > 0) {
      if (static_cast<std::size_t>(n) == room) InputSignalled = 1;
      Received(bytes, static_cast<std::size_t>(n));
      return;
    }
    if (n == 0) {
      LoseCarrier();  // the peer has closed
      return;
    }
    const IoFailure failure = ClassifyErrno(errno);
    if (failure == IoFailure::Interrupted) continue;
    if (failure != IoFailure::WouldBlock) LoseCarrier();
    return;
  }
}

void DescriptorLink::Received(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) received_.Push(bytes[i]);
}

// Returns when the descriptor is ready, gone or the time is up; the read or write that
// follows finds out which.
void DescriptorLink::WaitFor(short events, int timeoutMilliseconds) {
  pollfd fd{events == POLLOUT ? outFd_ : inFd_, events, 0};
  if (timeoutMilliseconds >= 0) {
    sys::Poll(&fd, 1, timeoutMilliseconds);
    return;
  }
  // Without a time limit the wait still looks, a slice at a time, whether the program has been
  // asked to end (a signal that came just before the poll does not interrupt it).
  while (sys::Poll(&fd, 1, kEndCheckMilliseconds) == 0 && !EndRequested()) {
  }
}

namespace {

class FdLink final : public DescriptorLink {
 public:
  FdLink(std::string link, int fd) : DescriptorLink(std::move(link)) { Attach(fd, fd, true); }
};

}  // namespace

std::unique_ptr<PortDriver> MakeDescriptorLink(std::string link, int fd) {
  return std::make_unique<FdLink>(std::move(link), fd);
}

}  // namespace tolven::platform::port

namespace tolven::platform {

void SetSendWaitHook(std::function<void()> hook) { port::SendWaitHook = std::move(hook); }

void RunSendWaitHook() {
  if (port::SendWaitHook) port::SendWaitHook();
}

}  // namespace tolven::platform
