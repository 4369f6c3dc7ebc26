// The mode-definition screen and the element-list entry on the graphics screen.
//
// Both sit in a panel at the lower right over the study menu; the pointer is kept in
// the panel's half of the screen while they run and handed back to the menu's area
// when they end.
#include "study/mode_screens.h"

#include <array>
#include <string>

#include "analysis/ratio_expression.h"
#include "study/mode_entry.h"
#include "common/cp866.h"
#include "screen/screen.h"

using namespace scheme;
using namespace analysis;

namespace study {

using namespace cp866::literals;

namespace {

using platform::Platform;

constexpr int PANEL_FILL = 7;
constexpr int CAPTION_COLOUR = 1;
constexpr int LABEL_COLOUR = 127;
constexpr int CELL_COLOUR = 240;
constexpr int CELL_FRAME = 8;
constexpr int CELL_POINTED = 12;
constexpr int VALUE_COLOUR = 0;
constexpr screen::FieldCursor FIELD_CURSOR{13, false};

constexpr int CELL_TOP = 351, CELL_BOTTOM = 389, CELL_ROW = 28;
constexpr int VALUE_X = 388, VALUE_Y = 417;
constexpr int BUTTON_Y = 432, BUTTON_HEIGHT = 17;
constexpr int ENTER_X = 515, ENTER_WIDTH = 45, EXIT_X = 563, EXIT_WIDTH = 50;

// The study menu's pointer area, given back when a screen of this file ends.
void pointerToStudyMenu(Platform& p) {
  screen::mouseSetXRange(p, 10, 370);
  screen::mouseSetYRange(p, 260, 470);
  screen::mouseSetPosition(p, 40, 300);
}

void fillRect(Platform& p, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y <= y2; ++y) screen::drawHLine(p, colour, y, x1, x2);
}

void frameRect(Platform& p, int x1, int y1, int x2, int y2, int colour) {
  screen::drawHLine(p, colour, y1, x1, x2);
  screen::drawHLine(p, colour, y2, x1, x2);
  screen::drawLine(p, x1, y1, x1, y2, colour);
  screen::drawLine(p, x2, y1, x2, y2, colour);
}

SavedArea openPanel(Platform& p) {
  return openStandardWindow(p, 291, 455, 313, 632, 23, PANEL_FILL);
}

// ---- the mode-definition screen ------------------------------------------------------

struct ModeScreen {
  Platform& p;
  const SchemeTopology& topology;
  ModeTable& table;
  int n;
  ModeCells cells{};
  int pointed = 0;

  int cellColumn(int l) const { return (56 - n) + 4 * (l - 1); }
  int cellAt(int x, int y) const {
    const int x0 = (56 - n) * 8;
    if (y < CELL_TOP || y > CELL_BOTTOM + 1 || x < x0 || x > x0 + 32 * n - 16) return 0;
    return (x - x0) / 32 + 1;
  }
  void drawCellFrame(int l, int colour) {
    const int x = cellColumn(l) * 8;
    frameRect(p, x - 4, CELL_TOP, x + 19, CELL_BOTTOM, colour);
  }
  void drawCell(int l) {
    const char text[2] = {cells[l].first, cells[l].second};
    screen::drawText13(p, cellColumn(l), CELL_ROW, std::string_view(text, 2), 2, CELL_COLOUR);
  }
  void clearCell(int l) {
    cells[l] = ModeCell{};
    drawCell(l);
  }
  void clearAll() {
    for (int l = 1; l <= n; ++l) clearCell(l);
  }
  void showValue(const std::string& text) {
    fillRect(p, VALUE_X - 2, VALUE_Y, VALUE_X + 8 * 8 + 1, VALUE_Y + 15, PANEL_FILL);
    if (!text.empty()) drawCaption(p, VALUE_X, VALUE_Y, text, VALUE_COLOUR);
  }
  void point(int l) {
    if (l == pointed) return;
    if (pointed != 0) drawCellFrame(pointed, CELL_FRAME);
    if (l != 0) drawCellFrame(l, CELL_POINTED);
    pointed = l;
  }

  void draw() {
    drawCaption(p, 348, 311, "Тормоза и муфты, реализующие"_cp, CAPTION_COLOUR);
    drawCaption(p, 348, 327, "          режим работы      "_cp, CAPTION_COLOUR);
    for (int l = 1; l <= n; ++l) {
      drawCellFrame(l, CELL_FRAME);
      drawCell(l);
    }
    drawCaption(p, 348, 400, "  Пеpедаточное отношение КП "_cp, CAPTION_COLOUR);
    showValue("");
    drawButtonLabel(p, 65 * 8, BUTTON_Y - 2, "Ввод"_cp, LABEL_COLOUR);
    drawButtonLabel(p, 71 * 8, BUTTON_Y - 2, "Выход"_cp, LABEL_COLOUR);
  }

  void editCell(int l) {
    std::array<char, 2> typed = {BLANK, BLANK};
    int length = 2;
    const screen::FieldExit exit = screen::editLetterField(p, cellColumn(l), CELL_ROW, typed, length, CELL_COLOUR, FIELD_CURSOR);
    screen::mouseSetXRange(p, 350, 637);
    screen::mouseSetYRange(p, 260, 470);
    if (exit != screen::FieldExit::Enter) {
      drawCell(l);
      return;
    }
    const CellJudgement j = judgeModeCell(topology, typed[0], typed[1]);
    cells[l] = j.cell;
    if (j.message.shown()) showStudyMessage(p, j.message);
    // The cell keeps the typed text when accepted, blanks when not.
    if (j.cell.entered) {
      const char shown[2] = {typed[0], typed[1]};
      screen::drawText13(p, cellColumn(l), CELL_ROW, std::string_view(shown, 2), 2, CELL_COLOUR);
    } else {
      drawCell(l);
    }
  }

  // The ratio stays on show until a mouse button is pressed (and let go); keys typed
  // meanwhile are dropped.
  void waitForMouseButton() {
    p.mousePresses(platform::MouseButton::Left);
    p.mousePresses(platform::MouseButton::Right);
    while (p.mousePresses(platform::MouseButton::Left).count == 0 &&
           p.mousePresses(platform::MouseButton::Right).count == 0) {
    }
    for (platform::MouseState m = screen::mouseGetState(p); m.buttons != 0;) m = screen::mouseGetState(p);
    screen::flushKeyboard(p);
  }

  void enter() {
    RatioExpressionTable expression{};
    const DefinedMode d = judgeDefinedMode(topology, expression, cells);
    if (d.message.shown()) showStudyMessage(p, d.message);
    switch (d.outcome) {
      case DefinedModeOutcome::MissingCells: return;
      case DefinedModeOutcome::Duplicate: clearCell(d.clearCell); return;
      case DefinedModeOutcome::Refused: clearAll(); return;
      case DefinedModeOutcome::Recorded: break;
    }
    showValue(d.valueText);
    recordMode(table, d.ratio, d.sorted, static_cast<std::int16_t>(n));
    waitForMouseButton();
    showValue("");
    clearAll();
  }

  void run() {
    screen::mouseSetXRange(p, 350, 637);
    screen::mouseSetYRange(p, 260, 470);
    screen::mouseSetPosition(p, 540, 300);
    p.mousePresses(platform::MouseButton::Left);
    for (;;) {
      // One poll a round: a cell takes its click from the press count, a button from
      // the state that poll left, so neither loses a quick click to the other's poll.
      const platform::ButtonCount press = screen::mouseGetPresses(p, platform::MouseButton::Left);
      const platform::MouseState m = p.mouseStateNow();
      point(cellAt(m.x, m.y));
      if (press.count > 0 && cellAt(press.x, press.y) != 0) {
        point(0);
        editCell(cellAt(press.x, press.y));
        continue;
      }
      int hit = 0;
      screen::pollButtonColumn(p, m, ENTER_X, BUTTON_Y, ENTER_WIDTH, 1, BUTTON_HEIGHT, hit);
      if (hit == 1) {
        point(0);
        enter();
        continue;
      }
      screen::pollButtonColumn(p, p.mouseStateNow(), EXIT_X, BUTTON_Y, EXIT_WIDTH, 1, BUTTON_HEIGHT, hit);
      if (hit == 1) return;
    }
  }
};

// ---- the element-list entry ----------------------------------------------------------

constexpr MessagePlace LIST_NAME_PLACE{291, 367, 340, 600, 50, 24, 50, 25};
constexpr MessagePlace LIST_COUNT_PLACE{291, 367, 340, 600, 48, 24, 48, 25};
constexpr int LIST_ROW = 29;
constexpr int LIST_COLOUR = 240;
constexpr int OK_X = 456, OK_Y = 396, OK_WIDTH = 40;

// "the list is made anew" and an OK button that has to be pressed.
void confirmNewList(Platform& p) {
  screen::mouseHide(p);
  SavedArea a = openStandardWindow(p, 291, 430, 313, 632, 23, 15);
  const std::string_view line1 = "Список исследованных режимов  ра-"_cp;
  const std::string_view line2 = "боты будет составляться заново."_cp;
  screen::drawText13(p, 42, 25, line1, static_cast<int>(line1.size()), 240);
  screen::drawText13(p, 42, 26, line2, static_cast<int>(line2.size()), 240);
  // The button face of the panels, so the label reads as theirs does on the yellow box.
  fillRect(p, OK_X, OK_Y, OK_X + OK_WIDTH - 1, OK_Y + 18, PANEL_FILL);
  frameRect(p, OK_X - 1, OK_Y - 1, OK_X + OK_WIDTH, OK_Y + 19, CELL_FRAME);
  drawButtonLabel(p, OK_X + 12, OK_Y - 1, "OK", LABEL_COLOUR);
  screen::mouseSetXRange(p, 320, 630);
  screen::mouseSetYRange(p, 295, 428);
  screen::mouseSetPosition(p, OK_X + OK_WIDTH / 2, OK_Y + 9);
  screen::mouseShow(p);
  for (int hit = 0; hit != 1;)
    screen::pollButtonColumn(p, OK_X, OK_Y, OK_WIDTH, 1, 19, hit);
  // The box takes no keys: what was typed meanwhile must not land in the list field.
  screen::flushKeyboard(p);
  screen::mouseHide(p);
  restoreArea(p, a);
  screen::mouseShow(p);
}

}  // namespace

void defineModesScreen(Platform& p, const SchemeTopology& topology, ModeTable& table) {
  const int n = topology.engagedPerMode;
  if (n < 1 || n > MAX_ENGAGED) return;
  screen::mouseHide(p);
  SavedArea a = openPanel(p);
  ModeScreen s{p, topology, table, n, {}, 0};
  s.draw();
  screen::mouseShow(p);
  s.run();
  screen::mouseHide(p);
  restoreArea(p, a);
  pointerToStudyMenu(p);
  screen::mouseShow(p);
}

EnteredElementList enterElementList(Platform& p, const SchemeTopology& topology, ModeTable& table) {
  EnteredElementList result;
  if (table.ratioCount > 0) {
    confirmNewList(p);
    emptyModeTable(table);
  }
  screen::mouseHide(p);
  SavedArea a = openPanel(p);
  drawCaption(p, 348, 311, "Список (с разделением пробелами)"_cp, CAPTION_COLOUR);
  drawCaption(p, 348, 327, "  используемых тормозов и муфт  "_cp, CAPTION_COLOUR);
  screen::mouseShow(p);
  const std::string offered = elementListEditorText(topology);
  const int column = elementListColumn(static_cast<int>(offered.size()));
  std::string text = offered;
  for (;;) {
    // A refused list comes back as typed, for the user to mend; any other exit than
    // Enter has given the field's text back as it was when it opened.
    int length = static_cast<int>(text.size());
    const screen::FieldExit exit = screen::editLetterField(p, column, LIST_ROW, text, length, LIST_COLOUR, FIELD_CURSOR);
    if (exit == screen::FieldExit::F10) break;
    if (exit != screen::FieldExit::Enter) continue;
    const ElementList list = parseElementList(topology, text);
    if (list.fault == ElementListFault::BadName) {
      showStudyMessage(p, {list.line1, list.line2}, LIST_NAME_PLACE);
      continue;
    }
    if (list.fault == ElementListFault::TooFew) {
      showStudyMessage(p, {list.line1, list.line2}, LIST_COUNT_PLACE);
      continue;
    }
    RatioExpressionTable expression{};
    enumerateModes(table, topology, expression, list.count, list.elements);
    result.entered = true;
    result.letters = list.letters;
    result.list = {list.count, list.elements};
    break;
  }
  screen::mouseHide(p);
  restoreArea(p, a);
  pointerToStudyMenu(p);
  screen::mouseShow(p);
  return result;
}

}  // namespace study
