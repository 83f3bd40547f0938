#include "door/statistics_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "door/call_log.h"
#include "door/control_file.h"
#include "door/list_filter.h"
#include "door/title_box.h"
#include "runtime/output/device.h"
#include "runtime/output/emulation.h"
#include "util/text.h"

namespace tolven::door {

namespace {

constexpr std::string_view kStatisticsTitle = "Dorsan Software Last Callers List v0.10           ";

// CUP: ESC [ row ; col H, then the item's label, in the order of the speed classes.
// clang-format off
constexpr std::array<std::string_view, kSpeedClasses> kSpeedItems = {
    "\x1b[8;5HCalls at 1200 : ",   "\x1b[8;45HCalls at 2400 : ",
    "\x1b[9;5HCalls at 9600 : ",   "\x1b[9;45HCalls at 14k4 : ",
    "\x1b[10;5HCalls at 16k8 : ",  "\x1b[10;45HCalls at 19k2 : ",
    "\x1b[11;5HCalls at 28k8 : ",  "\x1b[11;45HCalls at Other Speeds : ",
};
// clang-format on

// Decimal with its sign: a total of minutes can be negative (calls that ended in an earlier
// minute of the hour they began in).
std::string Number(std::int32_t n) { return std::to_string(n); }

std::string StatisticsText() {
  const std::string normal(ControlSettings.colourText[kNormalColour]);
  const std::string highlight(ControlSettings.colourText[kHighlightColour]);
  const std::string lines(ControlSettings.colourText[kLineColour]);
  const std::string rule(80, '\xC4');

  std::string text = TitleBox(kStatisticsTitle);
  text += "\r\n";
  text += lines + "\x1b[5;0H" + rule + "\x1b[0m";
  text += highlight + "Connect Statistics :\r\n";
  for (std::size_t i = 0; i < kSpeedClasses; ++i) {
    text += normal + std::string(kSpeedItems[i]) + highlight + Number(CallStats.speedCount[i]) + normal + " (" +
            highlight + Number(CallStats.speedPercent[i]) + normal + " %)";
  }
  text += "\r\n";
  // The class of calls without a modem speed, when the sysop labelled them, stands on the
  // otherwise empty row 12.
  if (const std::string noSpeed = NoSpeedStatisticsItem(normal, highlight); !noSpeed.empty()) {
    text += noSpeed + "\r\n";
  } else {
    text += "\r\n";
  }
  text += highlight + "Time Statistics :\r\n";
  text += normal + "\x1b[15;5HTotal Time Online     : " + highlight + Number(CallStats.onlineHours) + normal +
          " Hours and " + highlight + Number(CallStats.onlineMinutes) + normal + " Minutes (" + highlight +
          Number(CallStats.totalMinutes) + normal + " Minutes Online)\r\n";
  text += "\r\n";
  text += highlight + "Call Statistics :\r\n";
  text += normal + "\x1b[19;5HNumber of Calls Today :  " + highlight + Number(CallStats.callsToday);
  text += normal + "\x1b[20;5HNumber of New Callers :  " + highlight + Number(CallStats.newCallers);
  text += lines + "\x1b[21;1H" + rule + "\x1b[0m";
  // Ctrl-A: the output device waits here until Enter is pressed on either side.
  text += normal + "\x1b[22;50HPress [" + highlight + "ENTER" + normal + "] to Continue.\x01";
  return text;
}

}  // namespace

void ShowStatistics() {
  output::ClearScreen();
  output::Write(StatisticsText());
}

}  // namespace tolven::door
