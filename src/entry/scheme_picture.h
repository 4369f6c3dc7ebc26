// The picture of the scheme screen: its window, the grid of eight slots with its bands,
// captions and help line, and the values in the cells. The screen and the grid editor
// draw through these; nothing here waits for input.
//
// Slot s stands in the character column 5s + 35 (pixel x 40s + 280); the pointer
// finds it in the 40-pixel area from x = 304 + 40 (s - 1). From the top the bands are
// the II links, the clutches ("C" and the letter), the carriers, the I links, the
// parameter (k or Z1 and Z2) and the efficiency; the mechanism name stands between the
// last two and cannot be edited.
#pragma once

#include "platform/platform.h"
#include "scheme/scheme_model.h"

namespace entry {

namespace scheme_picture {

enum Band : int {
  NO_BAND = 0,
  SECOND_LINKS = 1,
  CLUTCHES = 2,
  CARRIERS = 3,
  FIRST_LINKS = 4,
  PARAMETERS = 5,
  EFFICIENCIES = 6,
};

constexpr int slotColumn(int s) { return 5 * s + 35; }
// Whether the slot's grid cells make a planetary mechanism (an I link, no clutch letter):
// only these show k (or Z1 and Z2) and the efficiency.
bool holdsPlanetary(const scheme::SchemeEntry& entry, int s);
// The slot under pointer x (1..8), 0 outside the grid.
int slotAt(int x);
// The band under pointer y, NO_BAND between the bands.
int bandAt(int y);
// Where the editor puts the pointer for a cell.
int slotCentreX(int s);
int bandCentreY(int band);
// The band's pixel rows, top and bottom.
int bandTop(int band);
int bandBottom(int band);

// The text row and colour of each band's field.
inline constexpr int LETTER_COLOUR = 112, PARAMETER_COLOUR = 126, EFFICIENCY_COLOUR = 124,
                     NAME_COLOUR = 120;
int letterRow(int band);  // 13-pixel rows 6, 7, 8, 10 of bands 1..4
inline constexpr int PARAMETER_ROW = 26, EFFICIENCY_ROW = 33, NAME_ROW = 28;  // 8-pixel rows

// The window, the grid panel, the heading, the title, the captions and the labels of
// the grid editor's three soft buttons.
void drawSchemeWindow(platform::Platform& p, const scheme::SchemeEntry& entry);
void drawTitle(platform::Platform& p, const scheme::SchemeEntry& entry);
// The band-5 caption ("Пара-" "метр", or "Z1  Z2" "<  ><  >") and the entry-mode label.
void drawParameterCaption(platform::Platform& p, const scheme::SchemeEntry& entry);

// Every cell of the slot: letters, clutch name, mechanism name, and k (or the tooth
// numbers) and efficiency when the slot holds a planetary mechanism (an I link).
void drawSlot(platform::Platform& p, const scheme::SchemeEntry& entry, int s);
void drawAllSlots(platform::Platform& p, const scheme::SchemeEntry& entry);
// The slot's k (or Z1 and Z2) and efficiency, or blanks when `shown` is false.
void drawParameter(platform::Platform& p, const scheme::SchemeEntry& entry, int s, bool shown);
void drawEfficiency(platform::Platform& p, const scheme::SchemeEntry& entry, int s, bool shown);
// The four letter rows blank on the screen (the records are not touched).
void blankLetterRows(platform::Platform& p);

// The help line under the grid naming the band; NO_BAND clears it.
void drawHelpLine(platform::Platform& p, int band);

}  // namespace scheme_picture

}  // namespace entry
