// The page viewer of the result report: 80-character lines from the report block in
// extended memory, shown in a framed window in the 8 x 13 font (showResultsLarge) or the
// 8 x 8 font (showResultsSmall), paged with PgUp and PgDn and scrolled a line at a time
// with the arrows or the arrow marks of the frame.
//
// A one-line scroll moves the drawn inner area by one text row with a single block move
// and draws only the line that comes into view; whole pages are drawn only at the start
// and for PgUp and PgDn. The step operations are open for the tests and the benchmark;
// the arithmetic of the top line is pure.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace study {

// Which line is at the top after a move; the arithmetic the viewer and its tests share.
// maxTop = lineCount - pageLines + 1, at least 1 (pageLines = height - 2).
int viewerMaxTop(int lineCount, int pageLines);
enum class ViewerMove { PageUp, PageDown, LineUp, LineDown };
int viewerTopAfter(ViewerMove move, int top, int maxTop, int pageLines);

struct ViewerWindow {
  int column = 0;  // p: byte column of the frame
  int row = 0;     // q: text row of the frame in the font's rows
  int width = 80;  // r: characters, frame included
  int height = 37; // s: rows, frame included
  int lineHeight = 13;
  int lineCount = 0;             // N
  std::uint16_t storeHandle = 0;  // the report block: line n at 80 (n - 1)
  int colour = 224;
  int top = 1;
  int maxTop = 1;
  int pageLines() const { return height - 2; }
};

// The window of the given place and font, clamped (width at least 10, height at least 3),
// at the first line. No drawing.
ViewerWindow makeViewerWindow(int column, int row, int width, int height, int lineHeight,
                              int lineCount, std::uint16_t storeHandle, int colour);

void drawViewerFrame(platform::Platform& p, const ViewerWindow& w);
void drawViewerPage(platform::Platform& p, const ViewerWindow& w);
// Each returns false and draws nothing when the top line cannot move that way.
bool viewerMove(platform::Platform& p, ViewerWindow& w, ViewerMove move);

// The whole viewer: frame, first page, input until Esc (or a click on "Esc-Выход").
void showResultsLarge(platform::Platform& p, int column, int row, int width, int height,
                      int lineCount, std::uint16_t storeHandle, int colour);
void showResultsSmall(platform::Platform& p, int column, int row, int width, int height,
                      int lineCount, std::uint16_t storeHandle, int colour);

}  // namespace study
