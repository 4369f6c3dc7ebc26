// Drawing the scheme screen. Letters are FONT13 cells; the numbers, the mechanism names
// and the captions of the lower bands are rotated 8 x 8 text reading upwards.
#include "entry/scheme_picture.h"

#include <array>
#include <string>

#include "scheme/grid_values.h"
#include "common/cp866.h"
#include "screen/draw.h"

namespace entry {

using namespace scheme;

using namespace cp866::literals;

namespace scheme_picture {

namespace {

using platform::Platform;

// Slot 1 covers x = 304 to 343 and the eighth slot ends at 623. These must agree with slotColumn:
// slot 1's character cell starts at x = 320, so its middle is the centre slotCentreX gives, 304 +
// 20 = 324.
constexpr int GRID_LEFT = 304, SLOT_WIDTH = 40;
constexpr int CAPTION_COLOUR = 120;
constexpr int HELP_COLUMN = 29, HELP_ROW = 42, HELP_LENGTH = 47, HELP_COLOUR = 0x78;
constexpr int BUTTON_LABEL_ROW = 39, BUTTON_LABEL_COLOUR = 0x78;

// Both rows belong to the band: bandAt tests them inclusively and the grid editor's outline is
// drawn on them.
struct BandRows {
  int top, bottom;
};
// Indexed by Band. Entry 0 has its bottom above its top, so no y falls in it. The grid editor's
// outline keeps at most 2 * 32 + 2 * 64 pixels, so a band may be at most 66 rows high; the tallest
// here, 161 to 214, has 54.
constexpr std::array<BandRows, 7> kBands = {{
    {0, -1}, {79, 91}, {92, 103}, {105, 122}, {124, 144}, {161, 214}, {235, 263},
}};

// Indexed by Band, with the empty text for NO_BAND. The longest text fills HELP_LENGTH exactly, 47
// characters.
constexpr std::array<std::string_view, 7> kHelp = {
    ""_cp,
    "II звенья планет. механизмов и механизмов муфт"_cp,
    "Муфты как элементы управления механизмов муфт"_cp,
    "Водила пл.механизмов и I звенья механизмов муфт"_cp,
    "I звенья планетарных механизмов"_cp,
    "Параметры  планетарных механизмов"_cp,
    "Внутренний КПД планетарных механизмов"_cp,
};

void vertical(Platform& p, int column, int row, std::string_view text, int length, int colour) {
  screen::drawVerticalText(p, column, row, 0, text, length, colour);
}

void letter(Platform& p, int band, int s, char c) {
  const char cell[1] = {c};
  screen::drawText13(p, slotColumn(s), letterRow(band), std::string_view(cell, 1), 1, LETTER_COLOUR);
}

// Starts one column to the left so that the clutch letter itself lands in the slot's column, under
// the other letters. A blank clutch writes two blanks, which also removes the "C" of an earlier
// name.
void clutchName(Platform& p, int s, char c) {
  const char name[2] = {c == BLANK ? BLANK : 'C', c};
  screen::drawText13(p, slotColumn(s) - 1, letterRow(CLUTCHES), std::string_view(name, 2), 2, LETTER_COLOUR);
}


}  // namespace

bool holdsPlanetary(const SchemeEntry& entry, int s) {
  return entry.gridFirstLink[s] != BLANK && entry.gridClutch[s] == BLANK;
}

// The range test has to come first: division truncates toward zero, so x = 303 would otherwise
// give slot 1. Inside the grid, 343 gives slot 1 and 344 gives slot 2.
int slotAt(int x) {
  if (x < GRID_LEFT || x >= GRID_LEFT + MAX_SLOTS * SLOT_WIDTH) return 0;
  return (x - GRID_LEFT) / SLOT_WIDTH + 1;
}

// Everything above the grid counts as the top band, since only its bottom is tested. The gaps
// between the bands, such as y = 104 or 145 to 160, give NO_BAND.
int bandAt(int y) {
  if (y <= kBands[SECOND_LINKS].bottom) return SECOND_LINKS;
  for (int b = CLUTCHES; b <= EFFICIENCIES; ++b)
    if (y >= kBands[static_cast<std::size_t>(b)].top && y <= kBands[static_cast<std::size_t>(b)].bottom) return b;
  return NO_BAND;
}

int slotCentreX(int s) { return GRID_LEFT + SLOT_WIDTH * (s - 1) + SLOT_WIDTH / 2; }
int bandTop(int band) { return kBands[static_cast<std::size_t>(band)].top; }
int bandBottom(int band) { return kBands[static_cast<std::size_t>(band)].bottom; }
int bandCentreY(int band) { return (bandTop(band) + bandBottom(band)) / 2; }

// Valid for the letter bands only; the table ends at FIRST_LINKS, so bands 5 and 6 must not be
// passed.
int letterRow(int band) {
  static constexpr std::array<int, 5> kRows = {0, 6, 7, 8, 10};
  return kRows[static_cast<std::size_t>(band)];
}

void drawTitle(Platform& p, const SchemeEntry& entry) {
  // The title's characters start at index 1. They are shown as 48 and then 8, and each length
  // passed below is one more because it counts the leading \x03 code.
  const std::string title(&entry.title[1], TITLE_LENGTH);
  screen::drawText8(p, 29, 6, "\x03" + title.substr(0, 48), 49, 120);
  screen::drawText8(p, 29, 8, "\x03" + title.substr(48, 8), 9, 120);
}

void drawParameterCaption(Platform& p, const SchemeEntry& entry) {
  const bool teeth = entry.entryByTeeth == 1;
  // Both modes' captions are padded to eight characters, and both button labels below have the
  // same length, so switching the mode overwrites the old text completely.
  vertical(p, 36, PARAMETER_ROW, teeth ? "Z1  Z2  " : "Пара-   "_cp, PARAMETER_FIELD, CAPTION_COLOUR);
  vertical(p, 37, PARAMETER_ROW, teeth ? "<  ><  >" : "метр    "_cp, PARAMETER_FIELD, CAPTION_COLOUR);
  const std::string_view label = teeth ? "\x03Вводим зубья    "_cp : "\x03Вводим параметры"_cp;
  screen::drawText8(p, 48, BUTTON_LABEL_ROW, label, static_cast<int>(label.size()), BUTTON_LABEL_COLOUR);
}

// Draws no slot contents; drawAllSlots puts those in. The window comes first because everything
// after it is drawn on top.
void drawSchemeWindow(Platform& p, const SchemeEntry& entry) {
  screen::drawStandardWindow(p, 3, 455, 209, 635, 23, 7);
  screen::frameRoundedBox(p, 24, 320, 225, 620, 17, 15, 1);
  constexpr std::string_view heading = "\x03 Схема коробки передач "_cp;
  screen::drawRichText16(p, 44, 1, heading, static_cast<int>(heading.size()), 116, 116);
  drawTitle(p, entry);
  vertical(p, 36, 30, "Имя"_cp, 3, CAPTION_COLOUR);
  vertical(p, 37, EFFICIENCY_ROW, "КПД"_cp, 3, CAPTION_COLOUR);
  drawParameterCaption(p, entry);
  screen::drawText8(p, 39, BUTTON_LABEL_ROW, "\x03Пусто"_cp, 6, BUTTON_LABEL_COLOUR);
  // The literal is split because E is a hex digit: written together, \x03E would be read as a
  // single character.
  screen::drawText8(p, 69, BUTTON_LABEL_ROW, "\x03" "Exit", 5, BUTTON_LABEL_COLOUR);
}

// Writes the full field width even when nothing is shown, so the blanks erase the earlier number.
void drawParameter(Platform& p, const SchemeEntry& entry, int s, bool shown) {
  std::string text(PARAMETER_FIELD, ' ');
  if (shown)
    text = entry.entryByTeeth == 1 ? teethText(entry.teethZ1[s], entry.teethZ2[s]) : parameterText(entry.parameterK[s]);
  vertical(p, slotColumn(s), PARAMETER_ROW, text, PARAMETER_FIELD, PARAMETER_COLOUR);
}

void drawEfficiency(Platform& p, const SchemeEntry& entry, int s, bool shown) {
  const std::string text = shown ? efficiencyText(entry.efficiency[s]) : std::string(EFFICIENCY_FIELD, ' ');
  vertical(p, slotColumn(s), EFFICIENCY_ROW, text, EFFICIENCY_FIELD, EFFICIENCY_COLOUR);
}

void drawSlot(Platform& p, const SchemeEntry& entry, int s) {
  letter(p, SECOND_LINKS, s, entry.gridSecondLink[s]);
  clutchName(p, s, entry.gridClutch[s]);
  letter(p, CARRIERS, s, entry.gridCarrier[s]);
  letter(p, FIRST_LINKS, s, entry.gridFirstLink[s]);
  const char name[1] = {entry.mechanismNames[s]};
  vertical(p, slotColumn(s), NAME_ROW, std::string_view(name, 1), 1, NAME_COLOUR);
  drawParameter(p, entry, s, holdsPlanetary(entry, s));
  drawEfficiency(p, entry, s, holdsPlanetary(entry, s));
}

void drawAllSlots(Platform& p, const SchemeEntry& entry) {
  for (int s = 1; s <= MAX_SLOTS; ++s) drawSlot(p, entry, s);
}

void blankLetterRows(Platform& p) {
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    letter(p, SECOND_LINKS, s, BLANK);
    clutchName(p, s, BLANK);
    letter(p, CARRIERS, s, BLANK);
    letter(p, FIRST_LINKS, s, BLANK);
  }
}

void drawHelpLine(Platform& p, int band) {
  // A band outside the table falls back to entry 0, the empty text, instead of indexing past the
  // end.
  const std::string_view text = kHelp[static_cast<std::size_t>(band >= 0 && band <= EFFICIENCIES ? band : 0)];
  screen::drawText8(p, HELP_COLUMN, HELP_ROW, text, HELP_LENGTH, HELP_COLOUR);
}

}  // namespace scheme_picture

}  // namespace entry
