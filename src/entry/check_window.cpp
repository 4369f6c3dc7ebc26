// The message windows of the scheme check: the screen rectangle under the window is
// saved in extended memory, the standard window drawn, the lines written in the
// 8 x 13 font, and after the user's key or click the rectangle comes back.
#include "entry/check_window.h"

#include <algorithm>

#include "common/cp866.h"
#include "screen/draw.h"
#include "screen/input.h"

using namespace scheme;

using namespace cp866::literals;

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

// The unreadable-file window: its text from row 20 down, as many rows as it needs.
constexpr int FILE_FAULT_FIRST_ROW = 20, FILE_FAULT_COLUMN = 33;

}  // namespace

std::vector<std::string> wrapMessage(std::string_view text, int width, int maxLines) {
  std::vector<std::string> lines;
  if (width <= 0 || maxLines <= 0) return lines;
  const auto w = static_cast<std::size_t>(width);
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  while (at < text.size()) {
    if (static_cast<int>(lines.size()) == maxLines) {
      std::string& last = lines.back();
      last = last.substr(0, std::min(last.size(), w - std::min<std::size_t>(w, 3))) + "...";
      break;
    }
    std::size_t end = std::min(text.size(), at + w);
    if (end < text.size()) {
      // Back to the last blank that fits; a word longer than a line is cut.
      const std::size_t blank = text.rfind(' ', end);
      if (blank != std::string_view::npos && blank > at) end = blank;
    }
    std::string line(text.substr(at, end - at));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return lines;
}

void showUnreadableScheme(platform::Platform& p, std::string_view utf8Message) {
  constexpr std::string_view heading = "Схема не считана:"_cp;
  std::vector<std::string> lines{std::string(heading)};
  // A control code would be taken by the text drawing for a font or colour code.
  std::string text = cp866::fromUtf8Lossy(utf8Message);
  std::replace_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
  for (std::string& l : wrapMessage(text, FILE_FAULT_WIDTH, FILE_FAULT_LINES - 1))
    lines.push_back(std::move(l));
  const int count = static_cast<int>(lines.size());
  screen::mouseHide(p);
  std::uint16_t handle = 0;
  screen::saveRectToXms(p, SAVE_COLUMN, 200, SAVE_WIDTH, SAVE_HEIGHT, handle);
  screen::drawStandardWindow(p, 241, 13 * (FILE_FAULT_FIRST_ROW + count) + 21, 246, 556, 23, 15);
  for (int i = 0; i < count; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i)];
    screen::drawText13(p, FILE_FAULT_COLUMN, FILE_FAULT_FIRST_ROW + i, l, static_cast<int>(l.size()), MESSAGE_COLOUR);
  }
  screen::waitForKeyOrClick(p);
  screen::restoreRectFromXms(p, SAVE_COLUMN, 200, SAVE_WIDTH, SAVE_HEIGHT, handle);
  screen::mouseShow(p);
}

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
