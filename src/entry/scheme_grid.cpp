// The grid editor of the scheme screen. The pointer is kept over the grid; the cell
// under it is outlined and the help line names its band. A click opens the cell's field:
// a letter in the four upper bands, k (or Z1 and Z2) and the efficiency below. Three soft
// buttons under the grid end the editor, empty the grid and switch the entry mode.
#include <array>
#include <string>

#include "scheme/grid_values.h"
#include "entry/scheme_picture.h"
#include "entry/scheme_screen.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace entry {

using namespace scheme;

namespace {

using platform::Platform;
namespace pic = scheme_picture;

constexpr int POINTER_X0 = 304, POINTER_X1 = 620, POINTER_Y0 = 79, POINTER_Y1 = 328;
constexpr int BUTTON_Y = 310, BUTTON_HEIGHT = 18;
constexpr screen::FieldCursor FIELD_CURSOR{13, false};  // Enter and F10 end the fields
constexpr int LETTER_FIELD_COLOUR = 240;
constexpr int HIGHLIGHT_COLOUR = 15;

// The outline of the cell under the pointer, drawn over pixels it keeps, so taking it
// away leaves the cell exactly as it was.
class CellOutline {
 public:
  void show(Platform& p, int slot, int band) {
    hide(p);
    x0_ = pic::slotCentreX(slot) - 16, x1_ = pic::slotCentreX(slot) + 15;
    y0_ = pic::bandTop(band), y1_ = pic::bandBottom(band);
    count_ = 0;
    forEachPoint([&](int x, int y) {
      kept_[static_cast<std::size_t>(count_++)] = static_cast<std::uint8_t>(p.pixel(x, y));
      screen::putPixel(p, x, y, HIGHLIGHT_COLOUR);
    });
    shown_ = true;
  }
  void hide(Platform& p) {
    if (!shown_) return;
    int i = 0;
    forEachPoint([&](int x, int y) { screen::putPixel(p, x, y, kept_[static_cast<std::size_t>(i++)]); });
    shown_ = false;
  }

 private:
  template <typename F>
  void forEachPoint(F f) const {
    for (int x = x0_; x <= x1_; ++x) f(x, y0_), f(x, y1_);
    for (int y = y0_ + 1; y < y1_; ++y) f(x0_, y), f(x1_, y);
  }
  // Two sides of at most 32 pixels and two of at most 54.
  std::array<std::uint8_t, 2 * 32 + 2 * 64> kept_{};
  int x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, count_ = 0;
  bool shown_ = false;
};

void holdPointerOverGrid(Platform& p, const GridCursor& cursor) {
  screen::mouseSetXRange(p, POINTER_X0, POINTER_X1);
  screen::mouseSetYRange(p, POINTER_Y0, POINTER_Y1);
  screen::mouseSetPosition(p, pic::slotCentreX(cursor.slot), pic::bandCentreY(cursor.band));
}

char* letterCell(SchemeEntry& entry, int band, int s) {
  switch (band) {
    case pic::SECOND_LINKS: return &entry.gridSecondLink[s];
    case pic::CLUTCHES: return &entry.gridClutch[s];
    case pic::CARRIERS: return &entry.gridCarrier[s];
    default: return &entry.gridFirstLink[s];
  }
}

// One letter; a typed Cyrillic look-alike is kept as the Latin letter, Del clears.
void editLetter(Platform& p, SchemeEntry& entry, int band, int s) {
  char* cell = letterCell(entry, band, s);
  std::array<char, 1> text = {*cell};
  int length = 1;
  const screen::FieldExit exit =
      screen::editLetterField(p, pic::slotColumn(s), pic::letterRow(band), text, length, LETTER_FIELD_COLOUR, FIELD_CURSOR);
  if (exit == screen::FieldExit::Enter) *cell = static_cast<unsigned char>(text[0]) < 32 ? BLANK : text[0];
  pic::drawSlot(p, entry, s);
}

// A vertical number field opened until its text reads, or F10 leaves it as it was.
// `accept` takes the text and returns whether it was a number it could store.
template <std::size_t N, typename Accept>
void editNumber(Platform& p, int s, int row, int colour, std::string start, Accept accept) {
  std::array<char, N> text{};
  std::copy_n(start.begin(), N, text.begin());
  for (;;) {
    int length = static_cast<int>(N);
    const screen::FieldExit exit = screen::editVerticalField(p, pic::slotColumn(s), row, text, length, colour, FIELD_CURSOR);
    if (exit != screen::FieldExit::Enter || accept(std::string_view(text.data(), N))) return;
  }
}

void editParameter(Platform& p, SchemeEntry& entry, int s) {
  if (entry.entryByTeeth == 1) {
    editNumber<PARAMETER_FIELD>(p, s, pic::PARAMETER_ROW, pic::PARAMETER_COLOUR,
                                teethText(entry.teethZ1[s], entry.teethZ2[s]), [&](std::string_view t) {
                                  const auto teeth = readTeeth(t);
                                  if (!teeth || (teeth->z1 == 0 && entry.gridFirstLink[s] != BLANK)) return false;
                                  entry.teethZ1[s] = teeth->z1;
                                  entry.teethZ2[s] = teeth->z2;
                                  if (teeth->z1 != 0)
                                    entry.parameterK[s] = static_cast<float>(teeth->z2) / static_cast<float>(teeth->z1);
                                  return true;
                                });
  } else {
    editNumber<PARAMETER_FIELD>(p, s, pic::PARAMETER_ROW, pic::PARAMETER_COLOUR, parameterText(entry.parameterK[s]),
                                [&](std::string_view t) {
                                  const auto k = readParameter(t);
                                  if (k) entry.parameterK[s] = *k;
                                  return k.has_value();
                                });
  }
  pic::drawParameter(p, entry, s, true);
}

void editEfficiency(Platform& p, SchemeEntry& entry, int s) {
  editNumber<EFFICIENCY_FIELD>(p, s, pic::EFFICIENCY_ROW, pic::EFFICIENCY_COLOUR, efficiencyText(entry.efficiency[s]),
                               [&](std::string_view t) {
                                 const auto e = readEfficiency(t);
                                 if (e) entry.efficiency[s] = *e;
                                 return e.has_value();
                               });
  pic::drawEfficiency(p, entry, s, true);
}

void editCell(Platform& p, SchemeEntry& entry, int band, int s) {
  if (band == pic::PARAMETERS) editParameter(p, entry, s);
  else if (band == pic::EFFICIENCIES) editEfficiency(p, entry, s);
  else editLetter(p, entry, band, s);
}

// The soft buttons under the grid, each run only while the pointer is over it, from the
// state the grid's loop polled: a press that poll brought in is the button's.
enum class Soft { None, Exit, Empty, Mode };

struct SoftButton {
  Soft what;
  int x, width;
};
constexpr std::array<SoftButton, 3> kSoftButtons = {{
    {Soft::Exit, 549, 50}, {Soft::Empty, 310, 48}, {Soft::Mode, 384, 135},
}};

Soft pollSoftButton(Platform& p, platform::MouseState m) {
  if (m.y < BUTTON_Y || m.y >= BUTTON_Y + BUTTON_HEIGHT) return Soft::None;
  for (const auto& b : kSoftButtons) {
    if (m.x < b.x || m.x >= b.x + b.width) continue;
    int hit = 0;
    screen::pollButtonColumn(p, m, b.x, BUTTON_Y, b.width, 1, BUTTON_HEIGHT, hit);
    return hit != 0 ? b.what : Soft::None;
  }
  return Soft::None;
}

// Until the left button is up again; the state last seen is `m`.
void waitRelease(Platform& p, platform::MouseState m) {
  while ((m.buttons & 1) != 0) m = screen::mouseGetState(p);
}

}  // namespace

void editSchemeGrid(Platform& p, SchemeEntry& entry, GridCursor& cursor) {
  if (screen::mouseReset(p) == 0) return;  // the grid is edited with the mouse only
  holdPointerOverGrid(p, cursor);
  screen::mouseShow(p);
  CellOutline outline;
  int shownSlot = 0, shownBand = -1;
  for (;;) {
    const platform::MouseState m = screen::mouseGetState(p);
    const int slot = pic::slotAt(m.x), band = pic::bandAt(m.y);
    const int cellBand = slot != 0 ? band : pic::NO_BAND;
    if (slot != shownSlot || cellBand != shownBand) {
      outline.hide(p);
      if (cellBand != pic::NO_BAND) outline.show(p, slot, cellBand);
      if (cellBand != shownBand) pic::drawHelpLine(p, cellBand);
      shownSlot = slot, shownBand = cellBand;
    }
    if (m.y >= BUTTON_Y) {
      const Soft soft = pollSoftButton(p, m);
      if (soft == Soft::Exit) break;
      if (soft == Soft::Empty) {
        emptyGrid(entry);
        pic::drawAllSlots(p, entry);
      } else if (soft == Soft::Mode) {
        entry.entryByTeeth = entry.entryByTeeth == 1 ? 0 : 1;
        pic::drawParameterCaption(p, entry);
        for (int s = 1; s <= MAX_SLOTS; ++s) pic::drawParameter(p, entry, s, pic::holdsPlanetary(entry, s));
      }
      continue;
    }
    if ((m.buttons & 1) == 0 || cellBand == pic::NO_BAND) continue;
    waitRelease(p, m);
    outline.hide(p);
    cursor = {slot, cellBand};
    editCell(p, entry, cellBand, slot);
    holdPointerOverGrid(p, cursor);
    shownSlot = 0;  // outline the cell again
  }
  outline.hide(p);
  pic::drawHelpLine(p, pic::NO_BAND);
  screen::mouseSetXRange(p, 0, platform::SCREEN_WIDTH - 1);
  screen::mouseSetYRange(p, 0, platform::SCREEN_HEIGHT - 1);
}

}  // namespace entry
