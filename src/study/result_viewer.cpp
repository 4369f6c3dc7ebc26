// The result page viewer. Lines come one at a time from the report block into an
// 80-byte buffer and go to the screen in the variant's font; the frame carries the
// labels that the mouse can press.
#include "study/result_viewer.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/cp866.h"
#include "screen/screen.h"

namespace study {

using namespace cp866::literals;

namespace {

using platform::Platform;

constexpr int LABEL_COLOUR = 142;
constexpr char DOWN_ARROW = 25;
constexpr int LINE_BYTES = 80;
// A held button on an arrow mark: the first repeat after this many clock ticks, then
// one line a tick.
constexpr int REPEAT_DELAY_TICKS = 4;

// lineHeight also chooses the font: 8 takes the 8-row font and any other value the 13-row one, so
// only 8 and 13 keep the text in step with the pixel sums made from lineHeight.
void drawLine(Platform& p, const ViewerWindow& w, int column, int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (w.lineHeight == 8)
    screen::drawText8(p, column, row, text, length, w.colour);
  else
    screen::drawText13(p, column, row, text, length, w.colour);
}

void drawLabel(Platform& p, const ViewerWindow& w, int column, int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (w.lineHeight == 8)
    screen::drawText8(p, column, row, text, length, LABEL_COLOUR);
  else
    screen::drawText13(p, column, row, text, length, LABEL_COLOUR);
}

// Report line n (1-based) on inner row k of the window; blank beyond the last line.
void drawReportLine(Platform& p, const ViewerWindow& w, int n, int k) {
  std::array<char, LINE_BYTES> buffer;
  // Spaces stay in place when there is no such line or no report block, and drawing them wipes
  // what the row showed before.
  buffer.fill(' ');
  if (n >= 1 && n <= w.lineCount && w.storeHandle != 0) {
    int error = 0;
    p.xms().fetch(buffer.data(), w.storeHandle, static_cast<std::uint32_t>(LINE_BYTES * (n - 1)),
                  LINE_BYTES, error);
  }
  // The frame takes two columns, so a window 80 wide shows the first 78 bytes of a line; a wider
  // one stops at the 80 bytes the buffer holds.
  const int shown = std::min(w.width - 2, LINE_BYTES);
  drawLine(p, w, w.column + 1, w.row + k, std::string_view(buffer.data(), static_cast<std::size_t>(shown)));
}

enum class FrameSpot { None, Leave, PageUp, LineUp, PageDown, LineDown };

// Turns a pixel position into a frame label, with cells 8 pixels wide and lineHeight tall. The
// bounds repeat the label columns of drawViewerFrame and must move with them: at column 0 and
// width 80, Leave is x 24 to 95, the page labels 568 to 599, and the arrows 616 onward.
FrameSpot spotAt(const ViewerWindow& w, int x, int y) {
  const int h = w.lineHeight, p = w.column, r = w.width;
  const bool topLine = y >= h * w.row && y < h * (w.row + 1);
  const bool bottomLine = y >= h * (w.row + w.height - 1) && y < h * (w.row + w.height);
  const bool onPage = x >= 8 * (p + r - 9) && x <= 8 * (p + r - 5) - 1;
  const bool onArrow = x >= 8 * (p + r - 3);
  if (topLine) {
    // Tested first because the labels overlap in a narrow window: at width 10, columns 3 and 4
    // belong to both Leave and PageUp, and Leave wins.
    if (x >= 8 * (p + 3) && x <= 8 * (p + 12) - 1) return FrameSpot::Leave;
    if (onPage) return FrameSpot::PageUp;
    if (onArrow) return FrameSpot::LineUp;
  }
  if (bottomLine) {
    if (onPage) return FrameSpot::PageDown;
    if (onArrow) return FrameSpot::LineDown;
  }
  return FrameSpot::None;
}

// Expects the pointer hidden on entry and leaves it hidden, so the caller shows it again. The
// window is taken by value because viewerMove changes its top line.
void runViewer(Platform& p, ViewerWindow w) {
  const int h = w.lineHeight;
  // The range stops short of the right frame column: at column 0 and width 80 the last x is 631,
  // the end of column 78, which still reaches the arrow marks.
  screen::mouseSetXRange(p, 8 * w.column, 8 * (w.column + w.width) - 9);
  screen::mouseSetYRange(p, h * w.row + 2, h * (w.row + w.height) - 3);
  screen::mouseSetPosition(p, 4 * (2 * w.column + w.width) - 4, (h * (2 * w.row + w.height)) / 2);
  drawViewerFrame(p, w);
  drawViewerPage(p, w);
  screen::mouseShow(p);

  // Empties the counts a click before the viewer left behind.
  p.mousePresses(platform::MouseButton::Left);
  FrameSpot held = FrameSpot::None;
  std::uint32_t nextRepeat = 0;
  for (;;) {
    const screen::KeyEvent k = screen::pollKey(p);
    if (k.kind == screen::KeyEvent::CHARACTER && k.code == platform::key::CHAR_ESC) break;
    if (k.kind == screen::KeyEvent::EXTENDED) {
      if (k.code == platform::key::SCAN_PGUP) viewerMove(p, w, ViewerMove::PageUp);
      if (k.code == platform::key::SCAN_PGDN) viewerMove(p, w, ViewerMove::PageDown);
      if (k.code == platform::key::SCAN_UP) viewerMove(p, w, ViewerMove::LineUp);
      if (k.code == platform::key::SCAN_DOWN) viewerMove(p, w, ViewerMove::LineDown);
      // Goes back for the next key at once, so waiting keys are used up before the mouse is looked
      // at.
      continue;
    }
    const platform::MouseState m = screen::mouseGetState(p);
    // The press count carries its own position, so a click that began and ended between two rounds
    // still acts where it was made.
    const platform::ButtonCount press = screen::mouseGetPresses(p, platform::MouseButton::Left);
    if (press.count > 0) {
      held = spotAt(w, press.x, press.y);
      nextRepeat = p.ticks() + REPEAT_DELAY_TICKS;
      if (held == FrameSpot::Leave) break;
      if (held == FrameSpot::PageUp) viewerMove(p, w, ViewerMove::PageUp);
      if (held == FrameSpot::PageDown) viewerMove(p, w, ViewerMove::PageDown);
      if (held == FrameSpot::LineUp) viewerMove(p, w, ViewerMove::LineUp);
      if (held == FrameSpot::LineDown) viewerMove(p, w, ViewerMove::LineDown);
    } else if ((m.buttons & 1) == 0 || spotAt(w, m.x, m.y) != held) {
      // Letting go or sliding off the mark ends the repeat; sliding back does not resume it, since
      // held is set only by a new press.
      held = FrameSpot::None;
    } else if (held == FrameSpot::LineUp || held == FrameSpot::LineDown) {
      // One line for every tick the button has been held past the delay.
      const ViewerMove move = held == FrameSpot::LineUp ? ViewerMove::LineUp : ViewerMove::LineDown;
      // Catches up when drawing is slower than the clock: pressed at tick 100, the first repeat is
      // due at 104, and a round at tick 106 moves three lines. The page length bounds one round,
      // so keys and the release are still noticed.
      for (int k = 0; k < w.pageLines() && p.ticks() >= nextRepeat; ++k, ++nextRepeat)
        if (!viewerMove(p, w, move)) break;
    }
  }
  // Waits until every button is up, so that the press that closed the viewer is not still down
  // when the caller polls the mouse.
  screen::mouseHide(p);
  platform::MouseState m = screen::mouseGetState(p);
  while (m.buttons != 0) m = screen::mouseGetState(p);
}

}  // namespace

// With 100 lines and 35 to a page the last top is 66, which shows 66 to 100; a report shorter than
// the page gives 1.
int viewerMaxTop(int lineCount, int pageLines) { return std::max(1, lineCount - pageLines + 1); }

// A move that is not possible returns top unchanged, which viewerMove takes as the sign to draw
// nothing. A page move stops at the limit: from 40 with maxTop 66 and 35 lines, PageDown gives 66
// and not 75.
int viewerTopAfter(ViewerMove move, int top, int maxTop, int pageLines) {
  switch (move) {
    case ViewerMove::PageUp: return top > 1 ? std::max(1, top - pageLines) : top;
    case ViewerMove::PageDown: return top < maxTop ? std::min(maxTop, top + pageLines) : top;
    case ViewerMove::LineUp: return top > 1 ? top - 1 : top;
    case ViewerMove::LineDown: return top < maxTop ? top + 1 : top;
  }
  return top;
}

ViewerWindow makeViewerWindow(int column, int row, int width, int height, int lineHeight,
                              int lineCount, std::uint16_t storeHandle, int colour) {
  ViewerWindow w;
  w.column = column;
  w.row = row;
  w.width = std::max(width, 10);
  w.height = std::max(height, 3);
  w.lineHeight = lineHeight;
  w.lineCount = std::max(lineCount, 0);
  w.storeHandle = storeHandle;
  w.colour = colour;
  w.top = 1;
  // Comes after height and lineCount are clamped, as it is worked out from both.
  w.maxTop = viewerMaxTop(w.lineCount, w.pageLines());
  return w;
}

void drawViewerFrame(Platform& p, const ViewerWindow& w) {
  const std::size_t inner = static_cast<std::size_t>(w.width - 2);
  std::string bar;
  // Each frame character is a single byte in code page 866, so the string's size is also its width
  // in columns.
  for (std::size_t i = 0; i < inner; ++i) bar += "─"_cp;
  drawLine(p, w, w.column, w.row, std::string("┌"_cp) + bar + std::string("┐"_cp));
  for (int k = 1; k <= w.height - 2; ++k) {
    drawLine(p, w, w.column, w.row + k, "│"_cp);
    drawLine(p, w, w.column + w.width - 1, w.row + k, "│"_cp);
  }
  const int bottom = w.row + w.height - 1;
  drawLine(p, w, w.column, bottom, std::string("└"_cp) + bar + std::string("┘"_cp));
  // The labels overwrite parts of the finished border, so they are drawn last.
  drawLabel(p, w, w.column + 3, w.row, "Esc-Выход"_cp);
  drawLabel(p, w, w.column + w.width - 9, w.row, "PgUp");
  drawLabel(p, w, w.column + w.width - 3, w.row, "^");
  drawLabel(p, w, w.column + w.width - 9, bottom, "PgDn");
  drawLabel(p, w, w.column + w.width - 3, bottom, std::string_view(&DOWN_ARROW, 1));
}

void drawViewerPage(Platform& p, const ViewerWindow& w) {
  // Goes through all inner rows, even past the last report line, so that a short report leaves no
  // old text below it.
  for (int k = 1; k <= w.pageLines(); ++k) drawReportLine(p, w, w.top + k - 1, k);
}

bool viewerMove(Platform& p, ViewerWindow& w, ViewerMove move) {
  const int next = viewerTopAfter(move, w.top, w.maxTop, w.pageLines());
  if (next == w.top) return false;
  // Must be set before any drawing, since the page and line calls below count from w.top.
  w.top = next;
  const int h = w.lineHeight, moved = (w.pageLines() - 1) * h;
  switch (move) {
    case ViewerMove::PageUp:
    case ViewerMove::PageDown: drawViewerPage(p, w); break;
    case ViewerMove::LineDown:
      // Lifts all inner rows but the first: with row 0, 35 lines and height 13, the 442 pixel rows
      // from 26 move up to 13, and line top + 34 fills the freed bottom row.
      screen::scrollRect(p, w.column + 1, (w.row + 2) * h, w.width - 2, moved, -h);
      drawReportLine(p, w, w.top + w.pageLines() - 1, w.pageLines());
      break;
    case ViewerMove::LineUp:
      // The reverse: all inner rows but the last move down by one, which frees the first for the
      // new top line.
      screen::scrollRect(p, w.column + 1, (w.row + 1) * h, w.width - 2, moved, h);
      drawReportLine(p, w, w.top, 1);
      break;
  }
  return true;
}

void showResultsLarge(Platform& p, int column, int row, int width, int height, int lineCount,
                      std::uint16_t storeHandle, int colour) {
  runViewer(p, makeViewerWindow(column, row, width, height, 13, lineCount, storeHandle, colour));
}

void showResultsSmall(Platform& p, int column, int row, int width, int height, int lineCount,
                      std::uint16_t storeHandle, int colour) {
  runViewer(p, makeViewerWindow(column, row, width, height, 8, lineCount, storeHandle, colour));
}

}  // namespace study
