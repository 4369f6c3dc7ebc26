// The save dialog and the file list of the scheme screen.
//
// Both keep their boxes in the band x 264..503 near the top of the screen; the grid of
// the scheme screen lies beneath and comes back whole when they close.
#include "dialogs/scheme_dialogs.h"

#include <algorithm>
#include <array>

#include "common/cp866.h"
#include "dialogs/name_entry.h"
#include "formats/scheme_json.h"
#include "screen/draw.h"
#include "screen/input.h"

using namespace cp866::literals;

namespace dialogs {

namespace {

using platform::Platform;

void text13(Platform& p, int column, int row, std::string_view text, int colour) {
  screen::drawText13(p, column, row, text, static_cast<int>(text.size()), colour);
}
void text8(Platform& p, int column, int row, std::string_view text, int colour) {
  screen::drawText8(p, column, row, text, static_cast<int>(text.size()), colour);
}

// A saved screen rectangle, put back once.
class SavedArea {
 public:
  // Saves at once, so an object has to be made before its box is drawn and while the pointer is
  // hidden. Areas that overlap must be restored in reverse order, which nested scopes do by
  // themselves.
  SavedArea(Platform& p, int column, int row, int width, int height)
      : p_(p), column_(column), row_(row), width_(width), height_(height) {
    screen::saveRectToXms(p_, column_, row_, width_, height_, handle_);
  }
  // A copy would restore the same handle a second time.
  SavedArea(const SavedArea&) = delete;
  SavedArea& operator=(const SavedArea&) = delete;
  ~SavedArea() { restore(); }
  // Called explicitly where the screen must be back before the pointer is shown; open_ then keeps
  // the destructor from restoring again.
  void restore() {
    if (!open_) return;
    open_ = false;
    screen::restoreRectFromXms(p_, column_, row_, width_, height_, handle_);
  }

 private:
  Platform& p_;
  int column_, row_, width_, height_;
  std::uint16_t handle_ = 0;
  bool open_ = true;
};

// ---- save dialog ----------------------------------------------------------------------

constexpr int SAVE_COLOUR = 0x7C;

void drawSaveBox(Platform& p) {
  screen::drawStandardWindow(p, 58, 178, 270, 382, 26, 7);
  text13(p, 38, 6, " Введи"_cp, SAVE_COLOUR);
  text13(p, 36, 7, "Имя файла:"_cp, SAVE_COLOUR);
  text8(p, 35, 19, "\x03" "F10 - cancel", 0x78);
}

void refuseName(Platform& p, std::string_view name12) {
  // Covers x 384..503, to the right of the save box that ends at 382, so that box stays visible.
  // The destructor puts the area back on return, before saveSchemeDialog shows the pointer again.
  SavedArea under(p, 48, 55, 15, 130);
  screen::drawStandardWindow(p, 58, 178, 386, 491, 26, 15);
  showUnwritableName(p, 49, 6, name12, NameBox::Indented);
}

// ---- file list --------------------------------------------------------------------------

constexpr int LIST_COLUMN = 35, LIST_FIRST_ROW = 4;
// The column that marks a JSON scheme, one blank after the names, and the box and the
// screen area saved under it, wide enough for it and the box's shadow.
constexpr int MARK_COLUMN = LIST_COLUMN + platform::NAME_LENGTH + 1;
// In pixels x 264..415, around the box at 270..402. MARK_COLUMN works out as 35 + 12 + 1 = 48, x
// 384..391, still inside the box.
constexpr int LIST_AREA_COLUMN = 33, LIST_AREA_WIDTH = 19;
constexpr int LIST_BOX_LEFT = 270, LIST_BOX_RIGHT = 402;
constexpr std::string_view kJsonMark = "J";
constexpr int LIST_COLOUR = 0x7C, HINT_COLOUR = 0x78;
constexpr int BUTTON_WIDTH = 3, BUTTON_HEIGHT = 24;

// Draws inside the area chooseSchemeFile has saved and leaves the restoring to it.
void showNoFiles(Platform& p) {
  screen::drawStandardWindow(p, 248, 327, 296, 394, 35, 15);
  static constexpr std::array<std::string_view, 4> kLines = {
      "\x05 Файлов "_cp, "\x05исходных"_cp, "\x05 данных "_cp, "\x05  нет   "_cp};
  for (std::size_t i = 0; i < kLines.size(); ++i)
    screen::drawRichText16(p, 39, 16 + static_cast<int>(i), kLines[i], static_cast<int>(kLines[i].size()),
                           0xF0, 0xF0);
  screen::mouseShow(p);
  screen::waitForKeyOrClick(p);
  screen::mouseHide(p);
}

void drawList(Platform& p, const std::vector<std::string>& names) {
  const int count = static_cast<int>(names.size());
  // The box grows by 13 pixels, one text row, for each name after the second: one or two names
  // give a bottom of 99, three give 112.
  screen::drawStandardWindow(p, 7, 86 + 13 * std::max(1, count - 1), LIST_BOX_LEFT, LIST_BOX_RIGHT, 24, 7);
  text8(p, LIST_COLUMN, 3, "\x03" "F8- УДАЛИТЬ"_cp, HINT_COLOUR);
  text8(p, LIST_COLUMN, 5, "\x03" "F10 - ВЫЙТИ"_cp, HINT_COLOUR);
  // The exit entry takes the first row, so name k stands in list row k + 1; chooseSchemeFile
  // relies on this when it turns a row into an index.
  text13(p, LIST_COLUMN, LIST_FIRST_ROW, "  - ВЫХОД - "_cp, LIST_COLOUR);
  for (int k = 1; k <= count; ++k) {
    const std::string& name = names[static_cast<std::size_t>(k - 1)];
    text13(p, LIST_COLUMN, LIST_FIRST_ROW + k, name, LIST_COLOUR);
    if (isJsonSchemeFile(name)) text13(p, MARK_COLUMN, LIST_FIRST_ROW + k, kJsonMark, HINT_COLOUR);
  }
}

// " ФАЙЛ ", the name, " удалить ? " and the two buttons; true for "Да".
bool confirmDelete(Platform& p, const DialogButtons& buttons, std::string_view name12) {
  // Starts at x 384 and so takes in the right edge of the list box and the mark column; restoring
  // it on return leaves the list whole for another choice.
  SavedArea under(p, 48, 45, 20, 200);
  screen::drawStandardWindow(p, 45, 180, 386, 501, 20, 6);
  constexpr int colour = 0x60;
  text8(p, 50, 8, "\x03" " ФАЙЛ      "_cp, colour);
  text8(p, 50, 10, std::string("\x03") + std::string(name12), colour);
  text8(p, 50, 12, "\x03" " удалить ? "_cp, colour);
  static constexpr std::array<int, 2> kColumns = {50, 50};
  // Menu rows count in button heights, 120 / 24 = 5 and 144 / 24 = 6. A pixel position that is not
  // a multiple of 24 would be rounded down.
  static constexpr std::array<int, 2> kRows = {120 / BUTTON_HEIGHT, 144 / BUTTON_HEIGHT};
  int choice = -1;
  screen::runMenu(p, kColumns, kRows, BUTTON_WIDTH, BUTTON_HEIGHT, 2, buttons.released, buttons.pressed, choice);
  // The lengths count the leading control byte and one byte for each letter in code page 866.
  screen::drawTextAtPixel(p, 55, 0, 0, 124, "\x05Да"_cp, 3, 127);
  screen::drawTextAtPixel(p, 55, 0, 0, 148, "\x05Нет"_cp, 4, 127);
  screen::mouseShow(p);
  // Hands in 2, the place of "Нет", so deletion needs a move to the other button.
  choice = 2;
  screen::runMenu(p, kColumns, kRows, BUTTON_WIDTH, BUTTON_HEIGHT, 2, buttons.released, buttons.pressed, choice);
  screen::mouseHide(p);
  return choice == 1;  // without a mouse the menu gives -1: nothing is deleted
}

}  // namespace

bool saveSchemeDialog(Platform& p, std::string& name12, const SaveScheme& save) {
  screen::mouseHide(p);
  SavedArea under(p, 33, 55, 16, 130);
  drawSaveBox(p);
  for (;;) {
    // Each round starts from name12 again, so after a refusal the field offers the original name
    // and not the refused one.
    std::string work = platform::paddedName(name12);
    screen::mouseShow(p);
    const bool entered = enterFileName(p, 35, 9, 0xC2, work);
    screen::mouseHide(p);
    if (!entered) break;
    // The name is checked first, so save never sees one that diskFileName turns down. A failed
    // save gets the same box and another try.
    if (!platform::diskFileName(work) || !save(work)) {
      refuseName(p, work);
      continue;
    }
    text13(p, 35, 11, "   Данные   "_cp, SAVE_COLOUR);
    text13(p, 36, 12, "сохранены"_cp, SAVE_COLOUR);
    screen::delayTicks(p, 38);
    // Restored here and not left to the destructor, which would run only after the pointer is
    // shown.
    under.restore();
    // The caller's name changes only once the save has succeeded.
    name12 = work;
    screen::mouseShow(p);
    return true;
  }
  under.restore();
  screen::mouseShow(p);
  return false;
}

std::vector<std::string> listSchemeFileNames(const std::string& dataDirectory) {
  return platform::listFilesWhere(
      dataDirectory,
      [](const std::string& diskName, std::uint64_t size) {
        // JSON schemes vary in length and need only stay within the limit; a file of any other
        // name is listed only when its size is exactly SCHEME_FILE_SIZE.
        return formats::isJsonSchemeName(diskName) ? size <= formats::MAX_SCHEME_JSON_BYTES
                                                   : size == SCHEME_FILE_SIZE;
      },
      MAX_LISTED_NAMES);
}

bool isJsonSchemeFile(std::string_view name12) {
  // Names come padded with blanks, which would hide the ending from isJsonSchemeName. An all-blank
  // name is cut to an empty one.
  std::size_t end = name12.size();
  while (end > 0 && name12[end - 1] == ' ') --end;
  return formats::isJsonSchemeName(name12.substr(0, end));
}

SchemeFileChoice chooseSchemeFile(Platform& p, const std::string& dataDirectory,
                                  const DialogButtons& buttons, std::string& name12) {
  // Each pass reads the directory and draws the list anew; only a confirmed deletion leads to
  // another pass. Deleting the last file therefore ends in the "no files" box.
  for (;;) {
    const std::vector<std::string> names = listSchemeFileNames(dataDirectory);
    screen::mouseHide(p);
    SavedArea under(p, LIST_AREA_COLUMN, 5, LIST_AREA_WIDTH, 475);
    if (names.empty()) {
      showNoFiles(p);
      under.restore();
      screen::mouseShow(p);
      return SchemeFileChoice::NoFiles;
    }
    drawList(p, names);
    screen::mouseShow(p);
    // One row more than there are names, for the exit entry.
    const int rows = static_cast<int>(names.size()) + 1;
    bool deleted = false;
    while (!deleted) {
      // Set again on every turn, so after a declined deletion the list is entered at the first
      // name once more.
      int current = 2;
      const screen::ListEnd end = screen::runFileList(p, LIST_COLUMN, LIST_FIRST_ROW, rows, platform::NAME_LENGTH, current);
      // Row 1 is the exit entry whichever key ended the list. Leaving here also keeps the index
      // below from going negative: row 2 gives names[0].
      if (end == screen::ListEnd::F10 || current == 1) {
        under.restore();
        name12 = std::string(platform::NAME_LENGTH, ' ');
        return SchemeFileChoice::Closed;
      }
      name12 = names[static_cast<std::size_t>(current - 2)];
      if (end == screen::ListEnd::Chosen) {
        screen::mouseHide(p);
        under.restore();
        screen::mouseShow(p);
        return SchemeFileChoice::Load;
      }
      screen::mouseHide(p);
      if (confirmDelete(p, buttons, name12)) {
        platform::deleteNamedFile(dataDirectory, name12);
        // Set whatever deleteNamedFile returns; the next pass lists what the directory then holds.
        deleted = true;
      }
      screen::mouseShow(p);
    }
    screen::mouseHide(p);
    // Must come before the next pass saves the same area, or the old list would be saved as the
    // background.
    under.restore();
    screen::mouseShow(p);
  }
}

}  // namespace dialogs
