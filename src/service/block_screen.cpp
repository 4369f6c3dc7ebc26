// The block tool's screen. The working values (the grid) are reloaded from the kept set
// every time the input screen is built, so after a message, the results or the
// commentary the screen shows what was last accepted.
//
// The pointer gives a cell: rows 1..3 the letters (II link, carrier, I link), row 4 the
// parameters, columns 1 and 2 the two mechanisms; column 3 is no cell. The current cell
// is marked by drawing its rectangle back with the planes in reverse order, which a
// second drawing undoes.
#include "service/block_screen.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/cp866.h"
#include "common/numfmt.h"
#include "screen/resources.h"
#include "screen/screen.h"

using namespace cp866::literals;

using namespace synthesis;

namespace service {

namespace {

// The driver counts hides without limit but shows only up to one: a hide of a hidden
// pointer would need two shows.
void hidePointer(platform::Platform& p) {
  if (p.mouseVisible()) screen::mouseHide(p);
}

constexpr int NO_CELL = 3;
constexpr int TEXT_COLOUR = 112, HEADING_COLOUR = 126, FIELD_COLOUR = 240;
constexpr screen::FieldCursor FIELD_CURSOR{25, false};
constexpr int MARK_COLOUR_SET = 23, MARK_HEIGHT = 24;
constexpr int HINT_LENGTH = 43;
constexpr int kRowMember[] = {2, 3, 1};

struct Cell {
  int row = 1;
  int column = 1;
  bool operator==(const Cell&) const = default;
};

Cell cellAt(int x, int y) {
  if (y < 140) return {5, NO_CELL};
  const int r = std::min((y - 140) / 26 + 1, 5);
  if (r <= 3) return {r, x > 370 && x < 395 ? 1 : x > 440 && x < 465 ? 2 : NO_CELL};
  if (r == 4) return {r, x > 340 && x < 420 ? 1 : x > 420 && x < 500 ? 2 : NO_CELL};
  return {5, NO_CELL};
}

// The buttons under the grid, 16 rows high from y 272: "Выход", "Расчёт", "Комментарий".
enum ToolButton { NO_BUTTON, EXIT, CALCULATE, COMMENTARY };
struct ButtonPlace {
  int x, width;
};
constexpr ButtonPlace kButtons[] = {{283, 50}, {355, 59}, {427, 95}};
constexpr int BUTTON_Y = 272, BUTTON_HEIGHT = 16;

int buttonAt(int x, int y) {
  if (y < BUTTON_Y || y >= BUTTON_Y + BUTTON_HEIGHT) return NO_BUTTON;
  for (int b = 0; b < 3; ++b)
    if (x >= kButtons[b].x && x < kButtons[b].x + kButtons[b].width) return b + 1;
  return NO_BUTTON;
}

// The mark's rectangle: byte column, width and top pixel row.
struct Rect {
  int column, width, top;
};
Rect markRect(Cell c) {
  if (c.row <= 3) return {c.column == 1 ? 46 : 55, 3, 140 + 26 * (c.row - 1)};
  return {c.column == 1 ? 41 : 51, 10, 218};
}

void toggleMark(platform::Platform& p, Cell c) {
  if (c.column == NO_CELL) return;
  const Rect r = markRect(c);
  std::uint16_t copy = 0;
  screen::saveRectToXms(p, r.column, r.top, r.width, MARK_HEIGHT, copy);
  if (copy == 0) return;
  screen::drawXmsPicture(p, r.column, r.top, r.width, MARK_HEIGHT, copy, MARK_COLOUR_SET, 0);
  int error = 0;
  screen::xmsFree(p, copy, error);
}

void drawHint(platform::Platform& p, int row) {
  static constexpr std::string_view hints[] = {
      "II звенья (эпициклы) планетарных механизмов"_cp, "Водила планеарных механизмов"_cp,
      "I звенья (солнца) планетарных механизмов"_cp, "Параметры  планетарных механизмов"_cp, ""};
  std::string text = "\x03" + std::string(hints[std::clamp(row, 1, 5) - 1]);
  text.resize(1 + HINT_LENGTH, ' ');
  screen::drawText8(p, 29, 31, text, 1 + HINT_LENGTH, HEADING_COLOUR);
}

void confineMouse(platform::Platform& p, int x, int y) {
  screen::mouseReset(p);
  screen::mouseSetXRange(p, 200, 600);
  screen::mouseSetYRange(p, 140, 469);
  screen::mouseSetPosition(p, x, y);
  screen::mouseShow(p);
}

void drawWindow(platform::Platform& p) {
  screen::fillRoundedBox(p, 3, 455, 209, 635, 23, 7);
  screen::frameRoundedBox(p, 6, 459, 211, 639, 23, 4, 6);
  screen::frameRoundedBox(p, 3, 455, 209, 635, 23, 9, 5);
  static constexpr std::string_view intro[] = {
      "\x03По двум планетарным механизмам, в состав"_cp, "\x03которых   входят  четыре  звена,   и  их"_cp,
      "\x03параметрам    определяются  два   других"_cp, "\x03планетарных  механизма  и  их параметры."_cp};
  for (int i = 0; i < 4; ++i)
    screen::drawTextAtPixel(p, 27, i + 1, 40, 2 * i, intro[i], static_cast<int>(intro[i].size()), TEXT_COLOUR);
  auto label = [&](int column, int row, int offset, std::string_view text, int colour) {
    screen::drawTextAtPixel(p, column, row, 0, offset, text, static_cast<int>(text.size()), colour);
  };
  label(32, 7, 5, "\x03Введи звенья и параметры двух механизмов:"_cp, HEADING_COLOUR);
  label(36, 0, 268, "\x05Выход"_cp, 127);
  label(45, 0, 268, "\x05Расчёт"_cp, 120);
  label(54, 0, 268, "\x05Комментарий"_cp, 120);
}

void drawLines(platform::Platform& p, const std::vector<TextLine>& lines, int colour) {
  for (const TextLine& l : lines)
    screen::drawText13(p, l.column, l.row, l.text, static_cast<int>(l.text.size()), colour);
}

// The message window over the middle of the tool, until a key or a click.
void showMessage(platform::Platform& p, const std::vector<TextLine>& lines) {
  hidePointer(p);
  std::uint16_t saved = 0;
  screen::saveRectToXms(p, 30, 200, 40, 220, saved);
  screen::fillRoundedBox(p, 241, 337, 250, 530, 23, 15);
  screen::frameRoundedBox(p, 244, 341, 254, 534, 23, 4, 6);
  screen::frameRoundedBox(p, 241, 337, 250, 530, 23, 9, 5);
  drawLines(p, lines, FIELD_COLOUR);
  p.refresh();  // on show now, not with whatever input comes next
  screen::waitForKeyOrClick(p);
  screen::restoreRectFromXms(p, 30, 200, 40, 220, saved);
}

void showResults(platform::Platform& p, const TwoDofBlockSet& set) {
  std::vector<TextLine> lines = blockResultLines(set);
  drawLines(p, {lines.front()}, HEADING_COLOUR);
  drawLines(p, std::vector<TextLine>(lines.begin() + 1, lines.end()), TEXT_COLOUR);
  screen::mouseShow(p);
  p.refresh();  // on show now, not with whatever input comes next
  screen::waitForKeyOrClick(p);
  hidePointer(p);
  for (int y = 295; y <= 446; ++y) screen::drawHLine(p, 7, y, 225, 623);
}

class BlockTool {
 public:
  BlockTool(platform::Platform& p, TwoDofBlockSet& set, const std::string& resourceFile)
      : p_(p), set_(set), resourceFile_(resourceFile) {}

  void run() {
    std::uint16_t saved = 0;
    screen::saveRectToXms(p_, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
    drawWindow(p_);
    buildInput();
    for (;;) {
      const int button = clickedButton();
      if (button == EXIT) break;
      if (button == CALCULATE) calculate();
      if (button == COMMENTARY) commentary();
    }
    hidePointer(p_);
    screen::restoreRectFromXms(p_, 25, 0, 55, platform::SCREEN_HEIGHT, saved);
    screen::mouseShow(p_);
  }

 private:
  void buildInput() {
    confineMouse(p_, 300, 460);
    grid_ = gridFromSet(set_);
    hidePointer(p_);
    drawLines(p_, blockGridLines(grid_), TEXT_COLOUR);
    screen::mouseSetPosition(p_, 380, 150);
    current_ = {1, 1};
    drawHint(p_, current_.row);  // the hint always names the current cell's row
    toggleMark(p_, current_);
    screen::mouseShow(p_);
  }

  // One poll a round, so no click is lost between two looks at the buttons: a cell
  // takes its click from the press count, at the place it was pressed, and opens its
  // field (NO_BUTTON is given then); the button under the pointer runs from the state
  // that poll left, and shows the pointer on it and the press.
  int clickedButton() {
    const platform::ButtonCount press = screen::mouseGetPresses(p_, platform::MouseButton::Left);
    const platform::MouseState m = p_.mouseStateNow();
    const Cell cell = cellAt(m.x, m.y);
    if (cell != current_) moveMark(cell);
    const Cell pressed = press.count > 0 ? cellAt(press.x, press.y) : Cell{5, NO_CELL};
    if (pressed.column != NO_CELL) {
      if (pressed != current_) moveMark(pressed);
      if (pressed.row <= 3) editLetter(pressed);
      else editParameter(pressed);
      return NO_BUTTON;
    }
    const int over = buttonAt(m.x, m.y);
    if (over == NO_BUTTON) return NO_BUTTON;
    int hit = 0;
    const ButtonPlace& b = kButtons[over - 1];
    screen::pollButtonColumn(p_, m, b.x, BUTTON_Y, b.width, 1, BUTTON_HEIGHT, hit);
    return hit == 1 ? over : NO_BUTTON;
  }

  void moveMark(Cell cell) {
    hidePointer(p_);
    if (cell.row != current_.row) drawHint(p_, cell.row);
    toggleMark(p_, current_);
    toggleMark(p_, cell);
    current_ = cell;
    screen::mouseShow(p_);
  }

  // After a field: the cell drawn plain and marked again, the pointer back on it.
  void afterField(Cell cell, int column, int row, const std::string& text) {
    hidePointer(p_);
    screen::drawText13(p_, column, row, text, static_cast<int>(text.size()), TEXT_COLOUR);
    toggleMark(p_, cell);
    const Rect r = markRect(cell);
    confineMouse(p_, 8 * r.column + 5, r.top + 10);
  }

  void editLetter(Cell cell) {
    const int member = kRowMember[cell.row - 1];
    const int column = cell.column == 1 ? 47 : 56, row = 2 * cell.row + 9;
    std::string text(1, grid_.gridLetters[cell.column][member]);
    hidePointer(p_);
    toggleMark(p_, cell);  // the field draws over a plain cell
    for (;;) {
      int length = 1;
      (void)screen::editLetterField(p_, column, row, text, length, FIELD_COLOUR, FIELD_CURSOR);
      if (text[0] != ' ') break;
      text[0] = grid_.gridLetters[cell.column][member];  // a blank is no link
    }
    afterField(cell, column, row, text);
    grid_.gridLetters[cell.column][member] = text[0];
  }

  void editParameter(Cell cell) {
    const int column = cell.column == 1 ? 42 : 52;
    float& k = grid_.currentParameters[cell.column];
    const std::string shown = numfmt::formatFixed(k, 8, 3);
    std::string text = shown;
    hidePointer(p_);
    toggleMark(p_, cell);
    std::optional<float> value;
    for (;;) {
      int length = 8;
      (void)screen::editTextField(p_, column, 17, text, length, FIELD_COLOUR, FIELD_CURSOR);
      // Left as it was shown (also "********" for a value too wide), the value stays.
      if (text == shown) break;
      value = numfmt::readFixed(text, 3);
      if (value) break;
      text = shown;
    }
    afterField(cell, column, 17, text);
    if (value) k = *value;
  }

  void calculate() {
    hidePointer(p_);
    drawHint(p_, 5);
    screen::waitButtonRelease(p_, 1);
    const BlockOutcome outcome = calculateTwoDofBlock(grid_, set_);
    if (outcome.calculated) showResults(p_, set_);
    else showMessage(p_, outcome.message);
    buildInput();
  }

  void commentary() {
    hidePointer(p_);
    resources::showPages(p_, resourceFile_, resources::BLOCK_HELP_PAGES);
    buildInput();
  }

  platform::Platform& p_;
  TwoDofBlockSet& set_;
  const std::string& resourceFile_;
  BlockGrid grid_;
  Cell current_;
};

}  // namespace

void runTwoDofBlock(platform::Platform& p, TwoDofBlockSet& set, const std::string& resourceFile) {
  BlockTool(p, set, resourceFile).run();
}

}  // namespace service
