// The results-file dialog on the screen: its box at the upper right, the cover question
// beside it, and the box of a name that cannot be written.
#include "dialogs/results_dialog.h"

#include <algorithm>
#include <array>

#include "common/cp866.h"
#include "dialogs/name_entry.h"
#include "screen/screen.h"

using namespace cp866::literals;

namespace dialogs {

namespace {

using platform::Platform;

constexpr int TEXT_COLUMN = 46;
constexpr int CAPTION_COLOUR = 0x78;
constexpr int FIELD_COLOUR = 0xF0;
// The area under the dialog: x 352..519, y 45..194.
constexpr int AREA_COLUMN = 44, AREA_ROW = 45, AREA_WIDTH = 21, AREA_HEIGHT = 150;
// Columns are 8 pixels wide, so with AREA_WIDTH this saves x 432..599, enough for the question's
// box at 471..590.
constexpr int COVER_COLUMN = 54;

void caption(Platform& p, int row, std::string_view text) {
  const std::string s = "\x03" + std::string(text);
  screen::drawText8(p, TEXT_COLUMN, row, s, static_cast<int>(s.size()), CAPTION_COLOUR);
}

// The box of a name that cannot be used; afterwards the dialog's area comes back.
void showUnwritable(Platform& p, const std::string& name) {
  // The same rectangle as the dialog's window, so the area both callers have already saved covers
  // it; nothing is saved or restored here.
  screen::fillRoundedBox(p, 45, 180, 356, 471, 20, 15);
  showUnwritableName(p, TEXT_COLUMN, 6, name, NameBox::Flush);
}

// " Поверх существующего файла": true for "Да".
bool askToCover(Platform& p, const DialogButtons& buttons) {
  std::uint16_t saved = 0;
  // This area overlaps the dialog's own in x 432..519 and is saved with the dialog already drawn,
  // so it has to be put back before askResultsFile restores the outer one.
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
  int choice = -1;
  // The menu is run twice: the labels are drawn after the first call so that they lie over
  // whatever it put on the screen, and only the second call's choice decides the answer.
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, buttons.released, buttons.pressed, choice);
  const std::string yes = "\x05" + std::string("Да"_cp), no = "\x05" + std::string("Нет"_cp);
  screen::drawTextAtPixel(p, 65, 0, 0, 122, yes, static_cast<int>(yes.size()), 0x7F);
  screen::drawTextAtPixel(p, 65, 0, 0, 146, no, static_cast<int>(no.size()), 0x7F);
  choice = 1;
  screen::runMenu(p, kColumns, kRows, 3, 24, 2, buttons.released, buttons.pressed, choice);
  screen::restoreRectFromXms(p, COVER_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  // Anything but 1 counts as a refusal, so an existing file is covered only on an explicit "Да".
  return choice == 1;
}

}  // namespace

void askResultsFile(Platform& p, std::int16_t& status, std::int16_t purpose, std::string& name,
                    const ResultsFileActions& actions) {
  // Set before any question is asked; a successful create or cover leaves it alone, and only the
  // cancelling, refusing and failing paths below replace it.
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

  // The field edits a copy, so F10 leaves the caller's name as it was.
  std::string typed = name;
  screen::mouseShow(p);
  const bool entered = enterFileName(p, TEXT_COLUMN, 10, FIELD_COLOUR, typed);
  screen::mouseHide(p);
  if (!entered) {
    status = RESULTS_FILE_CANCELLED;
  } else {
    name = platform::squeezeBlanks(typed);
    // Exists leads to the question. After "Да" the result of cover replaces opened, so a failure
    // there still reaches the box below; after "Нет" opened stays Exists and that box is skipped.
    ResultsOpen opened = platform::diskFileName(name) ? actions.create(name) : ResultsOpen::Failed;
    if (opened == ResultsOpen::Exists) {
      if (askToCover(p, actions.buttons))
        opened = actions.cover(name);
      else
        status = RESULTS_FILE_NOT_COVERED;
    }
    if (opened == ResultsOpen::Failed) {
      showUnwritable(p, name);
      // The status is the same as after F10, but name already holds the typed text.
      status = RESULTS_FILE_CANCELLED;
    }
  }
  // Both the entered and the cancelled path end here with the pointer hidden, so the restore
  // cannot disturb it.
  screen::restoreRectFromXms(p, AREA_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  screen::mouseShow(p);
}

void showResultsFileUnwritable(Platform& p, const std::string& name) {
  screen::mouseHide(p);
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, AREA_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  // The window is drawn anew because askResultsFile has already put the screen back when it
  // returned.
  screen::drawStandardWindow(p, 45, 180, 356, 471, 20, 7);
  showUnwritable(p, name);
  screen::restoreRectFromXms(p, AREA_COLUMN, AREA_ROW, AREA_WIDTH, AREA_HEIGHT, saved);
  screen::mouseShow(p);
}

}  // namespace dialogs
