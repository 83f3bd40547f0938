// Local rendering of what the output carries: the AVATAR recogniser (first stage for every
// output character; carries out complete AVATAR commands on the local screen and sends them)
// and the local ANSI renderer (last stage; shows exactly what was just sent to the caller and
// carries out ANSI escape sequences on the local screen).
//
// Both draw on the console grid through its operations. What reaches beyond the local screen
// goes to a screen sink, so that a test or a fuzz target drives them without a door.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "util/module_state.h"
#include "util/pstring.h"

namespace tolven::output {

struct AvatarState {
  util::Text AvatarBuffer;  // the AVATAR command gathered so far
  bool InsertMode = false;
  // Pattern repeats being written out, one inside the other.
  std::uint8_t PatternDepth = 0;
};

// Each level of pattern repeats inside pattern repeats multiplies the output by up to 255; a
// pattern repeat nested deeper than this writes its pattern once.
inline constexpr std::uint8_t kMaxPatternDepth = 2;
extern util::ModuleState<AvatarState> Avatar;

enum class AnsiPhase : std::uint8_t { Ground, Sequence };

struct AnsiRendererState {
  AnsiPhase Phase = AnsiPhase::Ground;
  std::uint8_t ParamCount = 0;
  std::array<std::uint8_t, 101> AnsiParams{};  // numbered from 1
  std::uint8_t SavedColumn = 0, SavedRow = 0;
};
extern util::ModuleState<AnsiRendererState> AnsiRenderer;

// What the renderers need beyond the console: a way to the caller, a way back into the whole
// output path (the AVATAR pattern repeat writes its pattern there), and whether the status
// line takes the bottom two rows.
class ScreenSink {
 public:
  virtual ~ScreenSink() = default;
  virtual void SendToCaller(std::string_view bytes) = 0;
  virtual void WriteThrough(std::string_view text) = 0;
  virtual bool StatusLineShown() = 0;
};
// The sink in use: the door's (the caller's link, the output device and the status page)
// unless another is set; nullptr puts the door's back.
ScreenSink& Sink();
void SetScreenSink(ScreenSink* sink);

// Empty (ch belongs to an AVATAR command), ch, or two characters (not a command after all).
util::Text AvatarPrepass(std::uint8_t ch);
// What the output device asks before it passes plain text by: whether no AVATAR command is
// being gathered, and whether a byte met then comes back unchanged.
bool AvatarIdle();
bool AvatarPassesUnchanged(std::uint8_t ch);
void RenderLocalChar(std::uint8_t ch);
// The same as RenderLocalChar for each byte of text, with plain runs written at once.
void RenderLocalText(std::string_view text);

}  // namespace tolven::output
