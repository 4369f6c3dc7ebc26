// The shared windows of the study. Each saves what lies under it first and gives it
// back when it closes, so the windows nest.
#include "study/study_windows.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/cp866.h"
#include "screen/screen.h"

using namespace scheme;

namespace study {

using namespace cp866::literals;

namespace {

// Draws the study's pop-up boxes and puts the screen back after them. Each box hides the mouse,
// saves the pixels it will cover, draws itself, waits for the user, restores the pixels and shows
// the mouse again. The saved copy holds whatever was on the screen at that moment, an outer window
// included, so nested windows must be closed in reverse order of opening.
constexpr int MESSAGE_FILL = 15;
constexpr int MESSAGE_TEXT = 240;
constexpr int HEADING_SHADOW = 8;
constexpr int HEADING_COLOUR = 12;
constexpr int WINDOW_RADIUS = 23;

}  // namespace

// Horizontally the copy is widened to whole bytes of 8 pixels; rows stay exact. For x 30..304 and
// y 241..340 the column is 3, the width 304 / 8 - 3 + 1 = 36 bytes and the height 100 rows.
SavedArea saveArea(platform::Platform& p, int x1, int y1, int x2, int y2) {
  SavedArea a;
  x1 = std::clamp(x1, 0, platform::SCREEN_WIDTH - 1);
  x2 = std::clamp(x2, 0, platform::SCREEN_WIDTH - 1);
  y1 = std::clamp(y1, 0, platform::SCREEN_HEIGHT - 1);
  y2 = std::clamp(y2, 0, platform::SCREEN_HEIGHT - 1);
  a.column = x1 / 8;
  a.width = x2 / 8 - a.column + 1;
  a.row = y1;
  a.height = y2 - y1 + 1;
  screen::saveRectToXms(p, a.column, a.row, a.width, a.height, a.handle);
  return a;
}

void restoreArea(platform::Platform& p, SavedArea& area) {
  screen::restoreRectFromXms(p, area.column, area.row, area.width, area.height, area.handle);
}

// Takes both y values before the x values, unlike saveArea. The save must come before the drawing,
// or the window itself would be restored on closing.
SavedArea openStandardWindow(platform::Platform& p, int y1, int y2, int x1, int x2, int radius,
                             int colour) {
  // The shadow lies 4 pixels right and 3 down of the box.
  SavedArea a = saveArea(p, x1, y1, x2 + 4, y2 + 3);
  screen::drawStandardWindow(p, y1, y2, x1, x2, radius, colour);
  return a;
}

void drawButtonLabel(platform::Platform& p, int x, int y, std::string_view cp866Text, int colour) {
  // The leading style code is part of the string, so the length passed on counts it too.
  const std::string text = std::string(1, screen::CODE_FONT_LOW) + std::string(cp866Text);
  screen::drawTextAtPixel(p, 0, 0, x, y, text, static_cast<int>(text.size()), colour);
}

void drawCaption(platform::Platform& p, int x, int y, std::string_view cp866Text, int colour) {
  const std::string text = std::string(1, screen::CODE_FONT_MEDIUM) + std::string(cp866Text);
  screen::drawTextAtPixel(p, 0, 0, x, y, text, static_cast<int>(text.size()), colour);
}

void showStudyMessage(platform::Platform& p, const StudyMessage& message, const MessagePlace& place) {
  screen::mouseHide(p);
  SavedArea a = openStandardWindow(p, place.y1, place.y2, place.x1, place.x2, WINDOW_RADIUS, MESSAGE_FILL);
  if (!message.line1.empty())
    screen::drawText13(p, place.column1, place.row1, message.line1,
                       static_cast<int>(message.line1.size()), MESSAGE_TEXT);
  if (!message.line2.empty())
    screen::drawText13(p, place.column2, place.row2, message.line2,
                       static_cast<int>(message.line2.size()), MESSAGE_TEXT);
  screen::waitForKeyOrClick(p);
  restoreArea(p, a);
  screen::mouseShow(p);
}

void showNoModeSelected(platform::Platform& p) {
  screen::mouseHide(p);
  // The area saved is x 30..304, y 241..340, shadow included.
  SavedArea a = openStandardWindow(p, 241, 337, 30, 300, WINDOW_RADIUS, MESSAGE_FILL);
  // The shadow goes first, one pixel right and down, so that the coloured caption lies over it.
  drawCaption(p, 96, 252, "В Н И М А Н И Е !"_cp, HEADING_SHADOW);
  drawCaption(p, 95, 251, "В Н И М А Н И Е !"_cp, HEADING_COLOUR);
  const std::string_view line = "Не выбран ни один режим работы"_cp;
  screen::drawText13(p, 6, 22, line, static_cast<int>(line.size()), MESSAGE_TEXT);
  screen::waitForKeyOrClick(p);
  restoreArea(p, a);
  screen::mouseShow(p);
}

int askTwoChoices(platform::Platform& p, const ButtonFaces& faces, int boxTop, int boxRight,
                  std::string_view question, std::string_view first, int firstY,
                  std::string_view second, int secondY) {
  static constexpr std::array<int, 2> kColumns = {5, 5};
  static constexpr std::array<int, 2> kRows = {15, 16};  // y 360 and 384
  screen::mouseHide(p);
  SavedArea a = openStandardWindow(p, boxTop, 421, 10, boxRight, WINDOW_RADIUS, 7);
  if (!question.empty())
    screen::drawText13(p, 5, 26, question, static_cast<int>(question.size()), 112);
  int choice = -1;
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, faces.released, faces.pressed, choice);
  // The faces fill x 40..63 (byte column 5, three bytes), so labels at 72 stand clear of them. The
  // second menu run uses the same places, and its choice is the one returned.
  drawButtonLabel(p, 72, firstY, first, 127);
  drawButtonLabel(p, 72, secondY, second, 127);
  choice = 1;
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, faces.released, faces.pressed, choice);
  restoreArea(p, a);
  screen::mouseShow(p);
  // Whatever is not choice 1 counts as the second answer.
  return choice == 1 ? 1 : 2;
}

}  // namespace study
