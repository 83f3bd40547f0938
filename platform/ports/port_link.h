// What the port drivers share: descriptors as owned values (platform/dos/descriptor.h), the one place where errno is
// interpreted, the byte queues that stand for a FOSSIL driver's transmit and receive
// buffers, the set-up failure text that LastPortSetupError reports, and the drivers with no
// link behind them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/descriptor.h"
#include "platform/ports/port_driver.h"

namespace tolven::platform::port {

// The drivers' descriptors are the seam's owned ones.
using sys::Descriptor;

// Where a link's socket comes from, asked when the port is first initialised: the connected
// socket, or no descriptor and why there is none.
using SocketSource = std::function<Descriptor(std::string& why)>;

// What a failed system call means for the link.
enum class IoFailure {
  Interrupted,  // EINTR: try again at once
  WouldBlock,   // no room or no data now
  LinkLost,     // the peer is gone: carrier loss
  Fatal,        // the descriptor cannot serve as a link at all
};
IoFailure ClassifyErrno(int error);
// "Bad file descriptor" and the like, for set-up failure texts.
std::string ErrnoText(int error);

// Records why setting up a link failed: "<DOOR_COMn=value>: <why>".
void SetPortSetupError(std::string_view link, std::string_view why);
void ClearPortSetupError();
// A driver with no link behind it: no status, nothing sent or received; Initialize answers
// `answer`.
class InertLink : public PortDriver {
 public:
  explicit InertLink(std::uint16_t answer) : answer_(answer) {}
  std::uint16_t Initialize() override { return answer_; }
  void Deinitialize() override {}
  std::uint16_t Status() override { return 0; }
  void Transmit(std::uint8_t) override {}
  std::uint8_t Receive() override { return 0; }
  void PurgeOutput() override {}
  void SetDtr(bool) override {}
  void SetBreak(bool) override {}

 private:
  std::uint16_t answer_;
};

// The driver of a link that cannot be set up: its Initialize fails and records `why`.
std::unique_ptr<PortDriver> MakeFailedLink(std::string link, std::string why);

// A fixed byte queue. Bytes are appended at the tail and taken from the head; when it runs
// empty both go back to the start, so a writer that keeps up never moves bytes.
template <std::size_t Capacity>
class ByteQueue {
 public:
  bool Empty() const { return head_ == tail_; }
  bool Full() const { return tail_ == Capacity; }
  std::size_t Size() const { return tail_ - head_; }
  std::size_t Room() const { return Capacity - tail_; }
  void Push(std::uint8_t byte) { bytes_[tail_++] = byte; }
  std::uint8_t Pop() {
    std::uint8_t byte = bytes_[head_++];
    if (head_ == tail_) Clear();
    return byte;
  }
  const std::uint8_t* Data() const { return bytes_.data() + head_; }
  std::uint8_t* Tail() { return bytes_.data() + tail_; }
  void Grow(std::size_t n) { tail_ += n; }  // after writing n bytes at Tail()
  void Consume(std::size_t n) {
    head_ += n;
    if (head_ == tail_) Clear();
  }
  // Moves waiting bytes to the front so that Room() is all that is free.
  void Compact();
  void Clear() { head_ = tail_ = 0; }

 private:
  std::array<std::uint8_t, Capacity> bytes_{};
  std::size_t head_ = 0, tail_ = 0;
};

template <std::size_t Capacity>
void ByteQueue<Capacity>::Compact() {
  if (head_ == 0) return;
  std::size_t size = Size();
  for (std::size_t i = 0; i < size; ++i) bytes_[i] = bytes_[head_ + i];
  head_ = 0;
  tail_ = size;
}

inline constexpr std::size_t kTransmitBufferSize = 16384;
inline constexpr std::size_t kReceiveBufferSize = 4096;
using TransmitBuffer = ByteQueue<kTransmitBufferSize>;
using ReceiveBuffer = ByteQueue<kReceiveBufferSize>;

}  // namespace tolven::platform::port
