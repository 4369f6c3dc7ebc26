// The small windows the study screens share: a saved screen area under a window, the
// message box of the mode screens, the "no mode selected" box, and the two-choice
// question with picture buttons.
#pragma once

#include <cstdint>
#include <string_view>

#include "study/mode_entry.h"
#include "platform/platform.h"

namespace study {

// The screen under a window: whole byte columns and pixel rows, kept in extended memory.
struct SavedArea {
  int column = 0, row = 0, width = 0, height = 0;
  std::uint16_t handle = 0;
};
// Saves the pixels x1..x2, y1..y2 (inclusive; cut at the screen's edges).
SavedArea saveArea(platform::Platform& p, int x1, int y1, int x2, int y2);
void restoreArea(platform::Platform& p, SavedArea& area);
// Saves the area a standard window covers (its shadow too) and draws the window.
SavedArea openStandardWindow(platform::Platform& p, int y1, int y2, int x1, int x2, int radius,
                             int colour);

// A line of the button labels, the study's style code 5, at a pixel place.
void drawButtonLabel(platform::Platform& p, int x, int y, std::string_view cp866Text, int colour);
// A caption in style code 3 at a pixel place.
void drawCaption(platform::Platform& p, int x, int y, std::string_view cp866Text, int colour);

// The message box of the mode-definition screen and the element-list entry: the box
// (x1..x2, y1..y2), the lines at their text places (13-pixel rows), a key or a click,
// the screen back.
struct MessagePlace {
  int y1, y2, x1, x2;
  int column1, row1, column2, row2;
};
inline constexpr MessagePlace MODE_MESSAGE_PLACE{241, 307, 260, 540, 36, 20, 36, 21};
void showStudyMessage(platform::Platform& p, const StudyMessage& message,
                      const MessagePlace& place = MODE_MESSAGE_PLACE);

// "В Н И М А Н И Е !" and "Не выбран ни один режим работы", until a key or a click.
void showNoModeSelected(platform::Platform& p);

// The picture buttons of the small menus (the scheme-menu faces, 3 bytes x 24 rows).
struct ButtonFaces {
  const std::uint8_t* released = nullptr;
  const std::uint8_t* pressed = nullptr;
};

// A question box with two picture buttons one above the other at byte column 5, pixel
// rows 360 and 384, and their labels at x 72. Returns 1 or 2 (2 without a mouse).
int askTwoChoices(platform::Platform& p, const ButtonFaces& faces, int boxTop, int boxRight,
                  std::string_view question, std::string_view first, int firstY,
                  std::string_view second, int secondY);

}  // namespace study
