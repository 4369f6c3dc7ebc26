// Writing and reading the grid's numbers, and the two whole-grid changes.
#include "scheme/grid_values.h"

#include "common/numfmt.h"

namespace scheme {

namespace {

// Fw.d, or with fewer decimals when the value does not fit; w '*' when nothing fits.
std::string fitted(float x, int w, int d) {
  // Gives up one decimal at a time until the number fits: 12.345 with w 4 and d 3 fails at three
  // and two decimals and comes out as 12.3.
  for (int decimals = d; decimals >= 0; --decimals) {
    std::string s = numfmt::formatFixed(x, w, decimals);
    if (s.find('*') == std::string::npos) return s;
  }
  return std::string(static_cast<std::size_t>(w), '*');
}

// What is typed is formatted for its cell and read back, so the value returned is the one the cell
// shows, without hidden further decimals. Text that is no number, or a number too wide even
// without decimals, gives nullopt.
std::optional<float> readShown(std::string_view text, int width) {
  const auto typed = numfmt::readFixed(text, GRID_DECIMALS);
  if (!typed) return std::nullopt;
  const std::string shown = fitted(*typed, width, GRID_DECIMALS);
  if (shown.find('*') != std::string::npos) return std::nullopt;
  return numfmt::readFixed(shown, GRID_DECIMALS);
}

// The limits are what four characters can hold with the sign, and they keep the cast to 16 bits
// from overflowing.
std::optional<std::int16_t> readTooth(std::string_view text) {
  const auto v = numfmt::readIntField(text);
  if (!v || *v < -999 || *v > 9999) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

// A first letter C with a blank second is an ordinary link named C.
bool isClutchName(const MemberName& name) { return name.first == 'C' && name.second != BLANK; }

// A byte that cannot be typed into a cell (a NUL of a damaged file) stands for a blank.
char cell(char c) { return static_cast<unsigned char>(c) < 32 ? BLANK : c; }

}  // namespace

std::string parameterText(float k) { return fitted(k, PARAMETER_FIELD, GRID_DECIMALS); }

std::string efficiencyText(float e) { return fitted(e, EFFICIENCY_FIELD, GRID_DECIMALS); }

std::string teethText(std::int16_t z1, std::int16_t z2) {
  return numfmt::formatInt(z1, TEETH_FIELD) + numfmt::formatInt(z2, TEETH_FIELD);
}

std::optional<float> readParameter(std::string_view text8) { return readShown(text8, PARAMETER_FIELD); }

std::optional<float> readEfficiency(std::string_view text4) { return readShown(text4, EFFICIENCY_FIELD); }

std::optional<Teeth> readTeeth(std::string_view text8) {
  // Checked first because substr throws when its start lies past the end; characters beyond the
  // two fields are ignored.
  if (text8.size() < 2 * TEETH_FIELD) return std::nullopt;
  const auto z1 = readTooth(text8.substr(0, TEETH_FIELD));
  const auto z2 = readTooth(text8.substr(TEETH_FIELD, TEETH_FIELD));
  if (!z1 || !z2) return std::nullopt;
  return Teeth{*z1, *z2};
}

// The third name decides the layout. With names A, B and C1 the clutch cell gets 1, the carrier A,
// the second link B, and the first link stays blank; with a plain third name D the carrier is D
// and the first link A.
void rebuildGridFromNames(SchemeEntry& entry) {
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    const auto& names = entry.slotLinkNames[s];
    entry.gridSecondLink[s] = cell(names[2].first);
    if (isClutchName(names[3])) {
      entry.gridClutch[s] = cell(names[3].second);
      entry.gridCarrier[s] = cell(names[1].first);
      entry.gridFirstLink[s] = BLANK;
    } else {
      entry.gridCarrier[s] = cell(names[3].first);
      entry.gridClutch[s] = BLANK;
      entry.gridFirstLink[s] = cell(names[1].first);
    }
  }
}

// Mechanism names and the slot count are left alone. An efficiency of 0 lies below 0.01, so
// evaluateScheme later replaces it with a default in planetary mechanisms.
void emptyGrid(SchemeEntry& entry) {
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    entry.gridFirstLink[s] = entry.gridSecondLink[s] = entry.gridCarrier[s] = entry.gridClutch[s] = BLANK;
    for (int m = 1; m <= 3; ++m) entry.slotLinkNames[s][m] = MemberName{};
    entry.parameterK[s] = 0.0f;
    entry.efficiency[s] = 0.0f;
  }
}

}  // namespace scheme
