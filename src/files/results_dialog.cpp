// The results-file dialog on the screen: its box at the upper right, the cover question
// beside it, and the box of a name that cannot be written.
#include "files/results_dialog.h"

#include <algorithm>
#include <array>

#include "common/cp866.h"
#include "screen/screen.h"

using namespace cp866::literals;

namespace {

using platform::Platform;

// The field, the padding and the drawing of a refused name all count on this length, so a name
// must hold at least 12 characters before it reaches them.
constexpr int NAME_LENGTH = 12;
constexpr int TEXT_COLUMN = 46;
constexpr int CAPTION_COLOUR = 0x78;
constexpr int FIELD_COLOUR = 0xF0;
constexpr int FIELD_MODE = 13;
// The area under the dialog: x 352..519, y 45..194.
constexpr int AREA_COLUMN = 44, AREA_ROW = 45, AREA_WIDTH = 21, AREA_HEIGHT = 150;
// Columns are 8 pixels wide, so the question's area is x 432..599 and overlaps the dialog's, x
// 352..519. It must therefore be restored before the dialog's area is.
constexpr int COVER_COLUMN = 54;

// Plain raised squares, pressed ones sunk, when the caller has no button faces.
std::array<std::uint8_t, 4 * 3 * 24> buttonFace(bool pressed) {
  // Colour 7 (planes 0 to 2) with a colour-8 rim (plane 3); a pressed face is all rim.
  std::array<std::uint8_t, 4 * 3 * 24> face{};
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool rim = pressed || y == 0 || y == 23;
      // Each plane takes 3 * 24 = 72 bytes, row by row: the last byte of plane 3 is 3 * 72 + 23 *
      // 3 + 2 = 287, the end of the array.
      const std::size_t at = static_cast<std::size_t>(y * 3 + x);
      for (int plane = 0; plane < 3; ++plane) face[static_cast<std::size_t>(plane * 72) + at] = rim ? 0x00 : 0xFF;
      face[3 * 72 + at] = rim ? 0xFF : 0x00;
    }
  return face;
}

void caption(Platform& p, int row, std::string_view text) {
  // The leading control code is part of the string, so the length passed on counts it too.
  const std::string s = "\x03" + std::string(text);
  screen::drawText8(p, TEXT_COLUMN, row, s, static_cast<int>(s.size()), CAPTION_COLOUR);
}

// The box of a name that cannot be used; afterwards the dialog's area comes back.
void showUnwritable(Platform& p, const std::string& name) {
  // The box fills the same rectangle as the dialog, so the caller's saved area covers it and
  // nothing is saved here. The mouse is hidden on entry and again on return.
  screen::fillRoundedBox(p, 45, 180, 356, 471, 20, 15);
  screen::drawText13(p, TEXT_COLUMN, 6, "   Файл "_cp, 8, 0xF8);
  screen::drawText13(p, TEXT_COLUMN, 7, " с  именем"_cp, 10, 0xF8);
  screen::drawText13(p, TEXT_COLUMN, 8, name, NAME_LENGTH, 0x98);
  screen::drawText13(p, TEXT_COLUMN, 9, "недоступен"_cp, 10, 0xF8);
  screen::drawText13(p, TEXT_COLUMN, 10, "для записи"_cp, 10, 0xF8);
  // Keys still waiting from the name entry would otherwise close the box before it is read.
  screen::flushKeyboard(p);
  screen::mouseShow(p);
  screen::waitForKeyOrClick(p);
  screen::mouseHide(p);
}

// " Поверх существующего файла": true for "Да".
bool askToCover(Platform& p, const ResultsFileOpener& opener) {
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, COVER_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  screen::drawStandardWindow(p, 45, 180, 471, 590, 20, 7);
  const int column = 61;
  const std::array<std::string_view, 4> lines = {" Поверх    "_cp, " Существу- "_cp, " ющего     "_cp,
                                                 "     файла "_cp};
  for (int i = 0; i < 4; ++i) {
    const std::string s = "\x03" + std::string(lines[static_cast<std::size_t>(i)]);
    screen::drawText8(p, column, 7 + i, s, static_cast<int>(s.size()), CAPTION_COLOUR);
  }
  static constexpr std::array<int, 2> kColumns = {61, 61};
  static constexpr std::array<int, 2> kRows = {5, 6};  // y 120 and 144
  // These arrays back the pointers below and must live until the second menu call is over.
  const auto plainReleased = buttonFace(false), plainPressed = buttonFace(true);
  const std::uint8_t* released = opener.buttonReleased ? opener.buttonReleased : plainReleased.data();
  const std::uint8_t* pressed = opener.buttonPressed ? opener.buttonPressed : plainPressed.data();
  // The call with -1 comes before the labels, as when the scheme screen opens; the call that takes
  // the answer starts from 1, "Да".
  int choice = -1;
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, released, pressed, choice);
  const std::string yes = "\x05" + std::string("Да"_cp), no = "\x05" + std::string("Нет"_cp);
  screen::drawTextAtPixel(p, 65, 0, 0, 122, yes, static_cast<int>(yes.size()), 0x7F);
  screen::drawTextAtPixel(p, 65, 0, 0, 146, no, static_cast<int>(no.size()), 0x7F);
  choice = 1;
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, released, pressed, choice);
  screen::restoreRectFromXms(p, COVER_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  // Any value but 1 counts as a refusal, and the existing file is then left alone.
  return choice == 1;
}

}  // namespace

// "AB C.TXT" with four blanks after it becomes "ABC.TXT" with five. The result keeps the length of
// the input, and a name of blanks only stays as it is.
std::string squeezeBlanks(std::string_view name12) {
  std::string out;
  for (char c : name12)
    if (c != ' ') out += c;
  out.resize(std::max<std::size_t>(name12.size(), out.size()), ' ');
  return out;
}

void askResultsFile(Platform& p, std::int16_t& status, std::int16_t purpose, std::string& name,
                    const ResultsFileOpener& opener) {
  status = RESULTS_FILE_OPEN;
  screen::mouseHide(p);
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, AREA_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  screen::drawStandardWindow(p, 45, 180, 356, 471, 20, 7);
  caption(p, 7, " Введите   "_cp);
  caption(p, 8, "ИМЯ  ФАЙЛА "_cp);
  caption(p, 9, "для записи "_cp);
  caption(p, 10, "результатов"_cp);
  if (purpose > 0) caption(p, 11, "   расчета "_cp);
  if (purpose < 0) caption(p, 11, "  поиска   "_cp);
  caption(p, 20, "F10 - cancel");

  // The field edits a copy, so leaving it without Enter keeps the caller's name.
  std::string typed = name;
  typed.resize(NAME_LENGTH, ' ');
  int length = NAME_LENGTH, mode = FIELD_MODE;
  screen::mouseShow(p);
  screen::editTextField(p, TEXT_COLUMN, 10, typed, length, FIELD_COLOUR, mode);
  screen::mouseHide(p);
  // The mode goes in as the field's setting and comes back telling how the field was left.
  if (mode != screen::FIELD_ENTER) {
    status = RESULTS_FILE_CANCELLED;
  } else {
    name = squeezeBlanks(typed);
    // The dot is looked for after squeezing, so blanks before it do not hide it. Such a name never
    // reaches the opener, and a results file opened earlier stays open.
    ResultsOpen opened = name[0] == '.' ? ResultsOpen::Failed : opener.create(name);
    if (opened == ResultsOpen::Exists) {
      if (askToCover(p, opener))
        opened = opener.cover(name);
      else
        status = RESULTS_FILE_NOT_COVERED;
    }
    // This test follows the question so that a failed cover shows the same box as a failed create.
    // After a refusal the value is still Exists, so no box appears and the status stays 22.
    if (opened == ResultsOpen::Failed) {
      showUnwritable(p, name);
      status = RESULTS_FILE_CANCELLED;
    }
  }
  screen::restoreRectFromXms(p, AREA_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  screen::mouseShow(p);
}
