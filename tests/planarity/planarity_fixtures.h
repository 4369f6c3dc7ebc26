// Schemes for the planarity tests, written as the grid columns a user types, and an
// in-memory pair of planarity blocks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "planarity/planarity.h"
#include "platform/platform.h"

namespace planarity_test {

// One column: "abc" is a planetary mechanism with I link a, II link b, carrier c;
// "ab+1" is a clutch mechanism coupling a (its I link) and b by clutch 1.
struct SchemePair {
  SchemeEntry entry = initialSchemeEntry();
  SchemeTopology topology = initialSchemeTopology();
};

inline SchemePair makeScheme(const std::vector<std::string>& columns) {
  SchemePair pair;
  SchemeEntry& entry = pair.entry;
  SchemeTopology& topology = pair.topology;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& c = columns[i];
    long s = static_cast<long>(i) + 1;
    entry.gridFirstLink[s] = entry.gridSecondLink[s] = entry.gridCarrier[s] = entry.gridClutch[s] = ' ';
    if (c.size() == 4 && c[2] == '+') {
      entry.gridCarrier[s] = c[0];
      entry.gridSecondLink[s] = c[1];
      entry.gridClutch[s] = c[3];
    } else {
      entry.gridFirstLink[s] = c[0];
      entry.gridSecondLink[s] = c[1];
      entry.gridCarrier[s] = c[2];
    }
    entry.parameterK[s] = -2.0f;
    entry.efficiency[s] = 0.98f;
  }
  buildTopology(entry, topology);
  handOverToStudy(entry, topology);
  return pair;
}

inline SchemeTopology makeTopology(const std::vector<std::string>& columns) {
  return makeScheme(columns).topology;
}

struct Blocks {
  platform::ExtendedMemory xms{256, true};
  LayoutStore store;
  Blocks() {
    store.xms = &xms;
    int error = 0;
    xms.allocate(PLANARITY_MAIN_BLOCK_KB, store.mainHandle, error);
    xms.allocate(PLANARITY_SPARE_BLOCK_KB, store.spareHandle, error);
  }
};

}  // namespace planarity_test
