// The grid notation of the test schemes read into entry records.
#include "support/scheme_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace scheme;

namespace test_support {

// Turns four-character columns into a filled entry and, through schemeOf, into an entry with its
// topology. gridOf writes the columns over a fully blanked entry; schemeOf then derives the
// topology, which must come before the hand-over that takes both.
GridSlot::GridSlot(const char* cells, float k_, float efficiency_) : k(k_), efficiency(efficiency_) {
  auto cell = [&](int i) { return cells[i] == '.' ? BLANK : cells[i]; };
  if (std::strlen(cells) != 4) {  // a mistyped fixture, not a case to test
    std::fprintf(stderr, "a grid column is four cells, not \"%s\"\n", cells);
    std::abort();
  }
  first = cell(0);
  second = cell(1);
  carrier = cell(2);
  clutch = cell(3);
  // An unused column drops the default k of -2.0 and efficiency of 0.97, so it holds zeros as the
  // entry does.
  if (std::strcmp(cells, "....") == 0) k = efficiency = 0.0f;
}

void setSlot(SchemeEntry& entry, int s, const GridSlot& column) {
  entry.gridFirstLink[s] = column.first;
  entry.gridSecondLink[s] = column.second;
  entry.gridCarrier[s] = column.carrier;
  entry.gridClutch[s] = column.clutch;
}

SchemeEntry gridOf(const std::vector<GridSlot>& columns) {
  SchemeEntry entry = initialSchemeEntry();
  // Slots count from 1. Blanking them all first leaves the ones after the last column unused,
  // whatever the initial entry held.
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    setSlot(entry, s, GridSlot("...."));
    entry.parameterK[s] = entry.efficiency[s] = 0.0f;
  }
  int s = 0;
  for (const GridSlot& column : columns) {
    // The increment comes first, so the first column lands in slot 1.
    setSlot(entry, ++s, column);
    entry.parameterK[s] = column.k;
    entry.efficiency[s] = column.efficiency;
  }
  return entry;
}

Scheme schemeOf(const std::vector<GridSlot>& columns) {
  Scheme scheme;
  scheme.entry = gridOf(columns);
  buildTopology(scheme.entry, scheme.topology);
  handOverToStudy(scheme.entry, scheme.topology);
  scheme.topology.mechanismNamesCopy = scheme.entry.mechanismNames;
  return scheme;
}

std::vector<GridSlot> columnsOf(const std::vector<std::string>& cells) {
  return std::vector<GridSlot>(cells.begin(), cells.end());
}

}  // namespace test_support
