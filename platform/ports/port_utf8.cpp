/*
 * Wraps another port driver and translates between the door's code page 437 bytes and the caller's
 * UTF-8. Output is encoded piece by piece and handed to the wrapped link; input bytes go through a
 * decoder whose finished characters wait in a small queue that Status and Receive share. The other
 * calls pass straight through.
 */
#include "platform/ports/port_utf8.h"

#include <algorithm>
#include <array>

#include "platform/console/cp437.h"
#include "platform/ports/port_link.h"

namespace tolven::platform::port {
namespace {

class Utf8Link final : public PortDriver {
 public:
  explicit Utf8Link(std::unique_ptr<PortDriver> link) : link_(std::move(link)) {}

  std::uint16_t Initialize() override { return link_->Initialize(); }
  void Deinitialize() override { link_->Deinitialize(); }

  // Input ready means a whole character is ready: the bytes of one are taken from the link
  // as soon as they have arrived.
  std::uint16_t Status() override {
    std::uint16_t status = link_->Status();
    // Bytes are taken only while the link reports input, so a half-arrived character stays in the
    // decoder until a later call.
    while (keys_.Empty() && (status & kStatusInputReady) != 0) {
      Decode(link_->Receive());
      status = link_->Status();
    }
    status &= static_cast<std::uint16_t>(~kStatusInputReady);
    // A key already decoded counts as ready even when the link has nothing more.
    if (!keys_.Empty()) status |= kStatusInputReady;
    return status;
  }

  void Transmit(std::uint8_t ch) override { TransmitRun({&ch, 1}); }

  // The run goes on as one run of its UTF-8 form, a piece at a time.
  void TransmitRun(std::span<const std::uint8_t> bytes) override {
    // A code page 437 byte grows to three bytes at most, so 512 bytes need up to 1536.
    std::array<std::uint8_t, 3 * kPiece> encoded;
    while (!bytes.empty()) {
      const std::span<const std::uint8_t> piece = bytes.first(std::min(bytes.size(), kPiece));
      bytes = bytes.subspan(piece.size());
      std::size_t n = 0;
      for (const std::uint8_t ch : piece) {
        if (ch < 0x80) {
          encoded[n++] = ch;
          continue;
        }
        // 82h is U+00E9 and leaves as C3 A9; C4h is U+2500 and leaves as E2 94 80.
        const char32_t c = Cp437ToUnicode(ch);
        if (c < 0x800) {
          encoded[n++] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        } else {
          encoded[n++] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
          encoded[n++] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        }
        encoded[n++] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      }
      link_->TransmitRun(std::span<const std::uint8_t>(encoded.data(), n));
    }
  }

  void WriteOut() override { link_->WriteOut(); }

  std::uint8_t Receive() override {
    // Without carrier the link answers 0 at once, which ends any sequence.
    while (keys_.Empty()) Decode(link_->Receive());
    return keys_.Pop();
  }

  void PurgeOutput() override { link_->PurgeOutput(); }
  void SetDtr(bool raise) override { link_->SetDtr(raise); }
  void SetBreak(bool on) override { link_->SetBreak(on); }

  int CallerFd() const override { return link_->CallerFd(); }
  std::string InheritedLink() const override {
    std::string inner = link_->InheritedLink();
    // An empty name stays empty instead of becoming a bare suffix; "stdio" becomes "stdio,utf8".
    return inner.empty() ? inner : inner + ",utf8";
  }

 private:
  static constexpr std::size_t kPiece = 512;

  // An unfinished sequence adds no key, so the loops in Status and Receive go on.
  void Decode(std::uint8_t byte) {
    const std::optional<char32_t> c = decoder_.Feed(byte);
    if (!c) return;
    keys_.Push(*c < 0x80 ? static_cast<std::uint8_t>(*c) : UnicodeToCp437(*c).value_or('?'));
  }

  std::unique_ptr<PortDriver> link_;
  Utf8Decoder decoder_;
  // Decode runs only while this is empty, so it holds one key at most.
  ByteQueue<16> keys_;
};

}  // namespace

std::unique_ptr<PortDriver> MakeUtf8Link(std::unique_ptr<PortDriver> link) {
  return std::make_unique<Utf8Link>(std::move(link));
}

}  // namespace tolven::platform::port
