// The message windows of the scheme check: the screen rectangle under the window is
// saved in extended memory, the standard window drawn, the lines written in the
// 8 x 13 font, and after the user's key or click the rectangle comes back.
#include "entry/check_window.h"

#include "screen/draw.h"
#include "screen/input.h"

using namespace scheme;

namespace entry {

namespace {

constexpr int SAVE_COLUMN = 30;  // x = 240
constexpr int SAVE_WIDTH = 42;   // bytes, 336 pixels
constexpr int SAVE_HEIGHT = 200;
constexpr int SCREEN_HEIGHT = 480;
constexpr int MESSAGE_COLOUR = 240;

struct WindowPlace {
  int saveRow;
  int y1, y2, x1, x2;
};

void showWindow(platform::Platform& p, const WindowPlace& place, const std::string& line1,
                int column1, int row1, const std::string& line2, int column2, int row2) {
  // The lower window would reach past the last screen row; only what is on the
  // screen is saved.
  const int height = place.saveRow + SAVE_HEIGHT > SCREEN_HEIGHT ? SCREEN_HEIGHT - place.saveRow
                                                                 : SAVE_HEIGHT;
  screen::mouseHide(p);
  std::uint16_t handle = 0;
  screen::saveRectToXms(p, SAVE_COLUMN, place.saveRow, SAVE_WIDTH, height, handle);
  screen::drawStandardWindow(p, place.y1, place.y2, place.x1, place.x2, 23, 15);
  if (!line1.empty())
    screen::drawText13(p, column1, row1, line1, static_cast<int>(line1.size()), MESSAGE_COLOUR);
  if (!line2.empty())
    screen::drawText13(p, column2, row2, line2, static_cast<int>(line2.size()), MESSAGE_COLOUR);
  screen::waitForKeyOrClick(p);
  screen::restoreRectFromXms(p, SAVE_COLUMN, place.saveRow, SAVE_WIDTH, height, handle);
  screen::mouseShow(p);
}

}  // namespace

void showSchemeFault(platform::Platform& p, const SchemeCheckResult& result) {
  const bool wide = result.faultCode == FAULT_CLUTCH_IS_LINK;
  const WindowPlace place{200, 241, 307, 260, wide ? 550 : 540};
  showWindow(p, place, result.line1, 36, 20, result.line2, wide ? 35 : 36, 21);
}

void showEfficiencyReplacement(platform::Platform& p, const EfficiencyReplacement& replacement) {
  const WindowPlace place{300, 306, 372, 260, 540};
  showWindow(p, place, replacement.line1, 37, 25, replacement.line2, 39, 26);
}

std::int16_t checkScheme(platform::Platform& p, SchemeEntry& entry, SchemeTopology& topology,
                         EfficiencyShown onEfficiencyShown, void* context) {
  const SchemeCheckResult result = evaluateScheme(entry, topology);
  if (result.faultCode != SCHEME_OK) {
    showSchemeFault(p, result);
    return result.faultCode;
  }
  for (int i = 1; i <= result.replacementCount; ++i) {
    showEfficiencyReplacement(p, result.replacements[i]);
    if (onEfficiencyShown != nullptr) onEfficiencyShown(context, result.replacements[i].slot);
  }
  return SCHEME_OK;
}

}  // namespace entry
