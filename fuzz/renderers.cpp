// The local ANSI and AVATAR renderers on their own: each byte goes through the AVATAR
// recogniser and what it gives back through the ANSI renderer, as in the output device, but
// with a screen sink of its own in place of the door, so no door is started and no door state
// is set. The sink takes the caller's bytes, writes a pattern repeat's pattern back through
// the same two stages, and says whether the status line is shown.
//
// Input: byte 0 bit 0 shows the status line (the window then ends on row 23, as the status
// line leaves it); the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/console/console.h"
#include "runtime/output/render.h"
#include "util/module_state.h"

namespace {

using namespace tolven;

class RendererSink : public output::ScreenSink {
 public:
  explicit RendererSink(bool statusLine) : statusLine_(statusLine) {}
  void SendToCaller(std::string_view bytes) override { sent_ += bytes.size(); }
  void WriteThrough(std::string_view text) override { Render(text); }
  bool StatusLineShown() override { return statusLine_; }

  static void Render(std::string_view text) {
    for (const char ch : text) output::RenderLocalText(output::AvatarPrepass(static_cast<std::uint8_t>(ch)));
  }

 private:
  bool statusLine_;
  std::size_t sent_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  util::ResetModuleStates();
  const bool statusLine = (data[0] & 0x01) != 0;
  RendererSink sink(statusLine);
  output::SetScreenSink(&sink);
  if (statusLine) platform::Window(1, 1, platform::kScreenColumns, 23);

  RendererSink::Render(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  // Whatever the text did, the window is the one it started with and the cursor is inside it.
  const platform::ConsoleState& screen = platform::Screen;
  if (screen.windowLeft != 1 || screen.windowTop != 1 || screen.windowRight != platform::kScreenColumns ||
      screen.windowBottom != (statusLine ? 23 : platform::kScreenRows))
    std::abort();
  if (screen.cursorColumn < screen.windowLeft || screen.cursorColumn > screen.windowRight ||
      screen.cursorRow < screen.windowTop || screen.cursorRow > screen.windowBottom)
    std::abort();

  output::SetScreenSink(nullptr);
  util::ResetModuleStates();
  return 0;
}
