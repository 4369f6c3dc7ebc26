// The equivalent-mode table and its marks. Text rows and byte columns are 8 pixels; a
// display row takes one text row per engaged element, so each variant reads downwards
// as a column of element names.
#include "study/mode_selection.h"

#include <algorithm>
#include <array>

#include "common/sequences.h"
#include "common/numfmt.h"
#include "common/value_format.h"
#include "common/cp866.h"
#include "screen/screen.h"

using namespace scheme;
using namespace analysis;

namespace study {

using namespace cp866::literals;

namespace {

using platform::Platform;

constexpr int PANEL_FILL = 7;
constexpr int TABLE_COLUMN = 35;
// The header box fills text rows 5 to 8, so the body starts at row 9, pixel 72. selectionCellAt
// carries the same origin as a plain 72 and must change with this.
constexpr int FIRST_BODY_ROW = 9;
constexpr int TABLE_COLOUR = 0x70;
constexpr int TITLE_COLOUR = 0x71;
constexpr int HEADER_WORD_COLOUR = 0x74;
constexpr int MARKED_COLOUR = 0x1F;
constexpr int POINTED_COLOUR = 0xE0;
constexpr int POINTED_MARKED_COLOUR = 0x4E;
constexpr int LABEL_COLOUR = 127;
constexpr int BUTTON_HEIGHT = 16;

struct Button {
  int x;
  int width;
  std::string_view label;
};
// Held in the order of ButtonIndex, because run() uses the loop value both to fetch a button and
// to choose its action.
const std::array<Button, 5>& buttons() {
  static const std::array<Button, 5> kButtons = {{
      {283, 50, "<Back"},
      {355, 50, "Next>"},
      {427, 50, "Всё"_cp},
      {499, 59, "Ничего"_cp},
      {571, 50, "Выход"_cp},
  }};
  return kButtons;
}
enum ButtonIndex { BACK, NEXT, ALL, NONE, EXIT };

// Rounds towards minus infinity, where plain division rounds towards zero. With the pointer one
// pixel above the body and n = 2, -1 / 16 gives -1 and so row 0, which is rejected; plain division
// would give 0 and pick row 1.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Fills with blanks up to n, and also cuts a longer string to n, so the column borders stay
// aligned.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, BLANK);
  return s;
}

// State of one run of the screen. Rows here are display rows, counted from 1 over the whole sorted
// list and not per page; sortedOrder turns them into rows of the mode table. `rows` must equal
// selectionRowsPerPage(n), since run() uses it to decide whether there is a next page.
struct SelectionScreen {
  Platform& p;
  const SchemeTopology& topology;
  const ModeTable& table;
  ModeSelection& selection;
  int n;
  int rows;
  int page = 1;
  int panelBottom = 0;
  // Zero until the first page is drawn, which tells drawPage there is nothing to erase yet.
  int drawnBottom = 0;  // lowest pixel row the page drew
  SelectionCell pointed{};

  SelectionPage current() const { return selectionPage(table.ratioCount, n, page); }

  // Repaints one variant by building the text lines of its row and cutting its two characters out
  // of each. `row` must lie on the current page, as its screen position is counted from the page's
  // first row: with n = 2 on page 1, row 3 starts at text row 9 + 2 * 2 = 13.
  void drawVariant(int row, int variant, bool isPointed) {
    const SelectionPage pg = current();
    const bool marked = selection.modeMarks[row][variant] != 0;
    const int colour = isPointed ? (marked ? POINTED_MARKED_COLOUR : POINTED_COLOUR)
                                 : (marked ? MARKED_COLOUR : TABLE_COLOUR);
    const std::vector<std::string> lines = selectionBodyLines(topology, table, selection, row, row);
    // Variant 1 stands at column 48, which is 13 places into the line: border, 2 for the number,
    // border, 8 for the ratio, border. Each further variant is 3 columns on, matching
    // selectionBodyLines.
    const int column = 3 * variant + 45;
    for (int l = 1; l <= n; ++l) {
      const std::string cell = lines[static_cast<std::size_t>(l - 1)].substr(static_cast<std::size_t>(column - TABLE_COLUMN), 2);
      screen::drawText8(p, column, FIRST_BODY_ROW + n * (row - pg.first) + l - 1, cell, 2, colour);
    }
  }

  void drawButtons(int y) {
    for (const Button& b : buttons()) drawButtonLabel(p, b.x + 4, y - 3, b.label, LABEL_COLOUR);
  }

  void drawPage() {
    // Clears down to the end of the previous page's buttons, since a shorter page would leave old
    // rows and buttons showing below it.
    if (drawnBottom > 0)
      for (int y = FIRST_BODY_ROW * 8; y <= drawnBottom; ++y) screen::drawHLine(p, PANEL_FILL, y, 270, 629);
    const SelectionPage pg = current();
    const std::vector<std::string> lines = selectionBodyLines(topology, table, selection, pg.first, pg.last);
    int row = FIRST_BODY_ROW;
    for (const std::string& line : lines)
      screen::drawText8(p, TABLE_COLUMN, row++, line, static_cast<int>(line.size()), TABLE_COLOUR);
    const std::string bottom = selectionBottomLine();
    screen::drawText8(p, TABLE_COLUMN, row, bottom, static_cast<int>(bottom.size()), TABLE_COLOUR);
    // The lines above were written whole in the plain table colour, so marked variants are painted
    // over them afterwards.
    for (int i = pg.first; i <= pg.last; ++i)
      for (int v = 1; v <= MAX_VARIANTS; ++v)
        if (selection.modeMarks[i][v] != 0) drawVariant(i, v, false);
    const int buttonY = selectionButtonY(n, pg.shown());
    drawButtons(buttonY);
    drawnBottom = buttonY + BUTTON_HEIGHT;
    // The redraw has wiped the highlight, and the old cell may belong to another page. Forgetting
    // it keeps point() from repainting that cell at a wrong place and lets the next poll highlight
    // afresh.
    pointed = {};
  }

  void drawFixed() {
    const std::string title1 = "\x03" + std::string("Выдели одну или несколько групп Элементов"_cp);
    const std::string title2 = "\x03" + std::string("Управления, реализующих режимы работы КП "_cp);
    screen::drawText8(p, 36, 2, title1, static_cast<int>(title1.size()), TITLE_COLOUR);
    screen::drawText8(p, 36, 3, title2, static_cast<int>(title2.size()), TITLE_COLOUR);
    int row = 5;
    for (const std::string& line : selectionHeaderLines())
      screen::drawText8(p, TABLE_COLUMN, row++, line, static_cast<int>(line.size()), TABLE_COLOUR);
    const std::array<std::pair<int, std::string_view>, 5> words = {{
        {6, "№"_cp}, {6, "Передат."_cp}, {6, "Группы ЭУ (верт.столбцы),реа-"_cp},
        {7, "отношен."_cp}, {7, "лизующие эквивалентные режимы"_cp}}};
    // Writes the words again in their own colour over the header already drawn, finding each one's
    // column by search. A word must therefore occur exactly in its header line, as a failed search
    // is not caught.
    for (const auto& [r, word] : words) {
      const std::string& line = selectionHeaderLines()[static_cast<std::size_t>(r - 5)];
      const int at = static_cast<int>(line.find(word));
      screen::drawText8(p, TABLE_COLUMN + at, r, word, static_cast<int>(word.size()), HEADER_WORD_COLOUR);
    }
  }

  // Repaints just the cell left and the cell entered, and nothing while the pointer stays within
  // one cell. Row 0 stands for no cell.
  void point(SelectionCell cell) {
    if (cell.row == pointed.row && cell.variant == pointed.variant) return;
    if (pointed.row != 0) drawVariant(pointed.row, pointed.variant, false);
    if (cell.row != 0) drawVariant(cell.row, cell.variant, true);
    pointed = cell;
  }

  // True when the screen is to be left.
  bool exitPressed() {
    // Marks are counted over all pages. Too many keep the user here with selectedModeCount
    // unchanged; none at all brings a notice but still leaves, with a count of 0.
    const int count = countModeMarks(selection.modeMarks);
    if (count > MAX_RATIOS) {
      screen::mouseHide(p);
      SavedArea a = openStandardWindow(p, 241, 337, 30, 300, 23, 15);
      int row = 20;
      for (const std::string& line : tooManyModesLines())
        screen::drawText13(p, 6, row++, line, static_cast<int>(line.size()), 240);
      screen::waitForKeyOrClick(p);
      restoreArea(p, a);
      screen::mouseShow(p);
      return false;
    }
    if (count == 0) showNoModeSelected(p);
    selection.selectedModeCount = static_cast<std::int16_t>(count);
    return true;
  }

  void run() {
    screen::mouseSetXRange(p, 304, 620);
    screen::mouseSetYRange(p, 9, panelBottom + 20);
    // Drops a release left from before the screen opened, which would otherwise count as a click
    // on a cell.
    p.mouseReleases(platform::MouseButton::Left);
    for (;;) {
      // One poll a round: a cell takes its click from the release count, a button from
      // the state that poll left, so neither loses a quick click to the other's poll.
      const platform::ButtonCount release = screen::mouseGetReleases(p, platform::MouseButton::Left);
      const platform::MouseState m = p.mouseStateNow();
      point(selectionCellAt(table, selection, n, page, m.x, m.y));
      if (release.count > 0) {
        // The click belongs to where the button was let go, which may differ from where the
        // pointer is now; hence the repaint below asks whether the toggled cell is still the
        // pointed one.
        const SelectionCell c = selectionCellAt(table, selection, n, page, release.x, release.y);
        if (c.row != 0) {
          toggleModeMark(selection.modeMarks, c.row, c.variant);
          drawVariant(c.row, c.variant, c.row == pointed.row && c.variant == pointed.variant);
        }
      }
      // Worked out each round, because the button line moves up when a page shows fewer rows.
      const int buttonY = selectionButtonY(n, current().shown());
      for (int b = BACK; b <= EXIT; ++b) {
        int hit = 0;
        const Button& button = buttons()[static_cast<std::size_t>(b)];
        screen::pollButtonColumn(p, p.mouseStateNow(), button.x, buttonY, button.width, 1, BUTTON_HEIGHT, hit);
        if (hit != 1) continue;
        if (b == BACK && page > 1) {
          --page;
          drawPage();
        } else if (b == NEXT && page * rows < table.ratioCount) {
          ++page;
          drawPage();
        } else if (b == ALL) {
          markAllModes(table, selection);
          drawPage();
        } else if (b == NONE) {
          clearAllMarks(selection.modeMarks);
          drawPage();
        } else if (b == EXIT && exitPressed()) {
          return;
        }
        // One button is served per round, even if it had nothing to do. Going on would test the
        // remaining buttons at a position that a page turn may have made stale.
        break;
      }
    }
  }
};

}  // namespace

// The counts keep the body within 45 text rows: 45 * 1, 22 * 2, 14 * 3 and 11 * 4 give 45, 44, 42
// and 44.
int selectionRowsPerPage(int engagedPerMode) {
  switch (engagedPerMode) {
    case 1: return 45;
    case 2: return 22;
    case 3: return 14;
    default: return 11;
  }
}

SelectionPage selectionPage(int ratioCount, int engagedPerMode, int page) {
  const int rows = selectionRowsPerPage(engagedPerMode);
  SelectionPage pg;
  pg.first = (page - 1) * rows + 1;
  // The last page is cut at ratioCount: 30 ratios at 22 a page give 23..30 on page 2. Page 3 would
  // be 45..30, which shown() counts as 0.
  pg.last = std::min(page * rows, ratioCount);
  return pg;
}

void prepareSelection(const ModeTable& table, ModeSelection& selection) {
  clearAllMarks(selection.modeMarks);
  // The sort works on a copy, so the mode table keeps its recorded order and sortedOrder links the
  // two.
  selection.sortedRatios = table.ratios;
  if (table.ratioCount > 1) {
    sortRealsDescending(selection.sortedRatios, table.ratioCount, selection.sortedOrder);
  } else {
    // A single ratio needs no sorting, but its order entry must still be set, as the drawing and
    // the pointer test reach the table through it.
    selection.sortedOrder[1] = 1;
  }
}

const std::vector<std::string>& selectionHeaderLines() {
  static const std::vector<std::string> kLines = {
      std::string("┌──┬────────┬─────────────────────────────┐"_cp),
      std::string("│ №│Передат.│Группы ЭУ (верт.столбцы),реа-│"_cp),
      std::string("│  │отношен.│лизующие эквивалентные режимы│"_cp),
      std::string("├──┼────────┼─────────────────────────────┤"_cp),
  };
  return kLines;
}

std::string selectionBottomLine() { return std::string("└──┴────────┴─────────────────────────────┘"_cp); }

// Builds n lines for each display row; number and ratio stand on the first, and line l holds the
// l-th element of every variant. Ratio and display number go by i, but variants go by r, the row
// in the unsorted table.
std::vector<std::string> selectionBodyLines(const SchemeTopology& topology, const ModeTable& table,
                                            const ModeSelection& selection, int first, int last) {
  std::vector<std::string> lines;
  const int n = topology.engagedPerMode;
  const std::string bar = std::string("│"_cp);
  for (int i = first; i <= last; ++i) {
    const int r = selection.sortedOrder[i];
    for (int l = 1; l <= n; ++l) {
      std::string number(2, BLANK), ratio(8, BLANK), variants(29, BLANK);
      if (l == 1) {
        number = numfmt::formatInt(i, 2);
        ratio = selection.sortedRatios[i] == 0.0f ? std::string(" СТОП X "_cp)
                                                  : formatValue8(selection.sortedRatios[i]);
      }
      // The limit also protects the text: variant 10 writes at places 27 and 28, the last of the
      // 29.
      for (int v = 1; v <= table.variantCounts[r] && v <= MAX_VARIANTS; ++v) {
        const std::int16_t e = table.variantElements[r][v][l];
        const std::size_t at = static_cast<std::size_t>(3 * (v - 1));
        // Elements are numbered with the links first, so a number above linkCount is a clutch and
        // gets the leading 'C'.
        const bool clutch = e > topology.linkCount;
        variants[at] = clutch ? 'C' : BLANK;
        variants[at + 1] = e >= 1 && e <= ELEMENT_LETTER_PLACES ? topology.elementLetters[e] : '?';
      }
      lines.push_back(bar + number + bar + pad(ratio, 8) + bar + variants + bar);
    }
  }
  return lines;
}

// Inverse of the placing in drawVariant. With n = 2 on page 1, the point (410, 110) gives row 38 /
// 16 + 1 = 3 and column 17 - 15 = 2. The blank column after a variant counts as part of it.
SelectionCell selectionCellAt(const ModeTable& table, const ModeSelection& selection,
                              int engagedPerMode, int page, int x, int y) {
  const int n = engagedPerMode;
  if (n < 1) return {};
  const int row = floorDiv(y - 72, 8 * n) + 1;
  const int column = x / 24 - 15;
  const SelectionPage pg = selectionPage(table.ratioCount, n, page);
  const int i = pg.first + row - 1;
  // Has to come before the variant check, which indexes sortedOrder with i.
  if (row < 1 || i > pg.last || column < 1) return {};
  if (column > table.variantCounts[selection.sortedOrder[i]]) return {};
  return {i, column};
}

bool toggleModeMark(ModeMarks& marks, int row, int variant) {
  std::int16_t& mark = marks[row][variant];
  mark = mark == 0 ? static_cast<std::int16_t>(variant) : static_cast<std::int16_t>(0);
  return mark != 0;
}

// Marks are kept by display row, so the variant count is looked up through sortedOrder. The const
// selection is still written to, since its members are references.
void markAllModes(const ModeTable& table, const ModeSelection& selection) {
  for (int i = 1; i <= table.ratioCount; ++i)
    for (int v = 1; v <= table.variantCounts[selection.sortedOrder[i]]; ++v)
      selection.modeMarks[i][v] = static_cast<std::int16_t>(v);
}

void clearAllMarks(ModeMarks& marks) {
  for (auto& row : marks) row.fill(0);
}

int countModeMarks(const ModeMarks& marks) {
  int count = 0;
  for (const auto& row : marks)
    for (std::int16_t mark : row) count += mark != 0 ? 1 : 0;
  return count;
}

// Each line is padded to 30 characters, so the four form an even block when drawn.
std::vector<std::string> tooManyModesLines() {
  return {std::string("Отмечено более 25 режимов ра- "_cp), std::string("боты. Следует уменьшить число "_cp),
          std::string("отмеченных режимов или нажать "_cp),
          std::string("кнопку "_cp) + "\"" + std::string(" Ничего "_cp) + "\"." + std::string(12, BLANK)};
}

void selectEquivalentModes(Platform& p, const SchemeTopology& topology, const ModeTable& table,
                           ModeSelection& selection) {
  if (table.ratioCount == 0) return;
  const int n = std::clamp<int>(topology.engagedPerMode, 1, MAX_ENGAGED);
  prepareSelection(table, selection);
  // Members are filled by position, so a field added to SelectionScreen or moved there must be
  // matched here. The selection must already be prepared, because drawing reads the sorted order.
  SelectionScreen s{p, topology, table, selection, n, selectionRowsPerPage(n), 1, 0, 0, {}};
  // Sized for page 1, which no later page exceeds. Five ratios with n = 2 give 80 + 105 = 185 and
  // a panel bottom of 195, while the buttons start at 160 and end at 176.
  const int h = 8 * n * selectionPage(table.ratioCount, n, 1).shown() + 105;
  s.panelBottom = h + 10;
  screen::mouseHide(p);
  SavedArea a = openStandardWindow(p, 1, h + 10, 264, 635, 23, PANEL_FILL);
  s.drawFixed();
  s.drawPage();
  screen::mouseShow(p);
  s.run();
  screen::mouseHide(p);
  restoreArea(p, a);
  screen::mouseShow(p);
}

}  // namespace study
