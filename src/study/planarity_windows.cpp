// Drawing of the planarity windows over the screen toolkit. Every window saves the
// screen rectangle under it (text column 39, pixel row 279, 41 columns by 200 rows) and
// gives it back when it closes.
#include "study/planarity_windows.h"

#include "common/cp866.h"
#include "screen/screen.h"

using namespace planarity;

using namespace scheme;

namespace study {

namespace {

using platform::Platform;

// The rectangle must cover whatever drawFrames paints: 41 columns from column 39 are pixels 312 to
// 639, and the frames reach from 313 to 636 across and from 291 to 459 down.
constexpr int SAVE_COLUMN = 39, SAVE_ROW = 279, SAVE_WIDTH = 41, SAVE_HEIGHT = 200;
constexpr int BAR_LEFT = 323, BAR_RIGHT = 627, BAR_TOP = 332, BAR_BOTTOM = 344;
// Equals BAR_RIGHT - BAR_LEFT (627 - 323); the three change together.
constexpr int BAR_SPAN = 304;

void drawFrames(Platform& p, int bottom, int fill) {
  screen::fillRoundedBox(p, 291, bottom, 313, 632, 23, fill);
  screen::frameRoundedBox(p, 294, bottom + 4, 317, 636, 23, 4, 6);
  screen::frameRoundedBox(p, 291, bottom, 313, 632, 23, 9, 5);
}

// Both ends are inclusive and each call paints from the left edge again, so a bar can only grow: a
// smaller x2 would leave the longer bar standing.
void drawBar(Platform& p, int x2, int colour) {
  for (int y = BAR_TOP; y <= BAR_BOTTOM; ++y) screen::drawHLine(p, colour, y, BAR_LEFT, x2);
}

}  // namespace

void showPlanarityWindow(Platform& p, const PlanarityWindow& window) {
  screen::mouseHide(p);
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, SAVE_COLUMN, SAVE_ROW, SAVE_WIDTH, SAVE_HEIGHT, saved);
  drawFrames(p, 455, window.fillColour);
  for (const WindowText& line : window.lines)
    screen::drawText13(p, line.column, line.row, line.text, static_cast<int>(line.text.size()),
                       line.colour);
  screen::waitForKeyOrClick(p);
  screen::restoreRectFromXms(p, SAVE_COLUMN, SAVE_ROW, SAVE_WIDTH, SAVE_HEIGHT, saved);
  screen::mouseShow(p);
}

PlanarityResult runPlanarityAnalysis(Platform& p, SchemeTopology& topology,
                                     const std::string& listedLetters, std::uint16_t blockA,
                                     std::uint16_t blockB) {
  using namespace cp866::literals;
  LayoutStore store;
  store.xms = &p.xms();
  store.mainHandle = blockA;
  store.spareHandle = blockB;
  std::uint16_t progressSaved = 0;
  // With k from 1 up the bar ends at 323 or beyond, so -1 makes the first progress call paint.
  int drawnTo = -1;
  bool progressOpen = false;
  PlanarityObserver observer;
  observer.searchStarts = [&] {
    progressOpen = true;
    screen::mouseHide(p);
    screen::saveRectToXms(p, SAVE_COLUMN, SAVE_ROW, SAVE_WIDTH, SAVE_HEIGHT, progressSaved);
    drawFrames(p, 365, 7);
    screen::drawText13(p, 41, 24, "Progress:"_cp, 9, 126);
    drawBar(p, BAR_RIGHT, 6);
    p.refresh();
  };
  observer.progress = [&](std::int32_t k, std::int32_t total) {
    // With total 10 and k 6 the bar ends at 323 + 304 * 5 / 10 = 475. The product is taken in 64
    // bits because it would pass 32 bits at a k of about seven million; total must not be zero.
    int x2 = BAR_LEFT + static_cast<int>(static_cast<long long>(BAR_SPAN) * (k - 1) / total);
    if (x2 == drawnTo) return;
    drawBar(p, x2, 15);
    drawnTo = x2;
    p.refresh();
  };
  PlanarityResult result = analysePlanarity(topology, listedLetters, store, observer);
  // The outcome comes over the progress window; both go when the user has seen it.
  showPlanarityWindow(p, result.window);
  // If searchStarts was not called, nothing was saved and the pointer was not hidden here, so
  // there is nothing to undo.
  if (progressOpen) {
    screen::restoreRectFromXms(p, SAVE_COLUMN, SAVE_ROW, SAVE_WIDTH, SAVE_HEIGHT, progressSaved);
    screen::mouseShow(p);
  }
  return result;
}

}  // namespace study
