// A small program made of toolkit parts only (a window with a title, a three-item picture
// menu, a text field and a message window), so one test drives them together.
#include "toolkit_demo.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "common/cp866.h"
#include "platform/platform.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

using namespace cp866::literals;
using Picture = std::array<std::uint8_t, 4 * 4 * 32>;  // 32 x 32, plane by plane

// A square button face with a bevel: light top and left, dark bottom and right (the
// other way round when pressed), and a yellow dot in the middle.
Picture makeButton(bool pressed) {
  Picture pic{};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      int colour = 10;
      bool topLeft = x < 3 || y < 3, bottomRight = x > 28 || y > 28;
      if (topLeft && !(bottomRight && x + y > 31)) colour = pressed ? 3 : 13;
      else if (bottomRight) colour = pressed ? 13 : 3;
      int dx = x - 15 - (pressed ? 1 : 0), dy = y - 15 - (pressed ? 1 : 0);
      if (dx * dx + dy * dy <= 20) colour = 15;
      for (int pl = 0; pl < 4; ++pl)
        if ((colour >> pl) & 1)
          pic[static_cast<std::size_t>(pl * 128 + y * 4 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  return pic;
}

void message(platform::Platform& p, std::string_view line1, std::string_view line2) {
  std::uint16_t handle = 0;
  screen::saveRectToXms(p, 30, 200, 26, 90, handle);
  screen::drawStandardWindow(p, 205, 280, 245, 440, 20, 15);
  screen::drawText13(p, 33, 17, line1, static_cast<int>(line1.size()), 0xF8);
  screen::drawText13(p, 33, 19, line2, static_cast<int>(line2.size()), 0xF8);
  screen::flushKeyboard(p);
  screen::mouseShow(p);
  screen::waitForKeyOrClick(p);
  screen::mouseHide(p);
  screen::restoreRectFromXms(p, 30, 200, 26, 90, handle);
}

}  // namespace

int runToolkitDemo(platform::Platform& p) {
  screen::setVideoMode(p, platform::VIDEO_MODE_GRAPHICS);
  screen::setProgramColours(p);
  screen::fillRoundedBox(p, 0, 479, 0, 639, 0, 2);
  screen::drawStandardWindow(p, 33, 225, 10, 195, 23, 7);
  screen::drawTextAtPixel(p, 3, 0, 0, 44, "\x05Инструменты"_cp, 12, 127);

  const Picture released = makeButton(false), pressed = makeButton(true);
  constexpr std::array<int, 3> columns = {5, 5, 5};
  constexpr std::array<int, 3> rows = {2, 3, 4};  // pixel rows 64, 96, 128
  screen::drawTextAtPixel(p, 10, 0, 0, 69, "\x05Выход"_cp, 6, 127);
  screen::drawTextAtPixel(p, 10, 0, 0, 101, "\x05Имя"_cp, 4, 127);
  screen::drawTextAtPixel(p, 10, 0, 0, 133, "\x05Сообщение"_cp, 10, 127);

  std::array<char, 20> name{};
  name.fill(' ');
  screen::drawStandardWindow(p, 300, 380, 220, 620, 20, 7);
  screen::drawText13(p, 30, 24, "Имя:"_cp, 4, 0x78);
  screen::drawText13(p, 35, 24, std::string_view(name.data(), name.size()), 20, 0xF0);

  int choice = 1;
  for (;;) {
    screen::runMenu(p, columns, rows, 4, 32, 3, released.data(), pressed.data(), choice);
    if (choice == -1 || choice == 1) break;
    if (choice == 2) {
      int length = static_cast<int>(name.size());
      (void)screen::editTextField(p, 35, 24, name, length, 0xF0, screen::FieldCursor{13, false});
    } else {
      message(p, "Это окно"_cp, "сообщения"_cp);
    }
  }
  screen::setVideoMode(p, platform::VIDEO_MODE_TEXT);
  screen::restoreStandardPalette(p);
  return 0;
}
