// Schemes written the way the entry grid holds them, for the tests of this folder.
#pragma once

#include <initializer_list>
#include <span>

#include "scheme/scheme_model.h"

// One grid column: I link, II link, carrier, clutch letter (blank for a planetary
// mechanism), k and efficiency.
struct GridSlot {
  char first = ' ';
  char second = ' ';
  char carrier = ' ';
  char clutch = ' ';
  float k = 0.0f;
  float efficiency = 0.97f;
};

inline SchemeEntry gridOf(std::span<const GridSlot> slots) {
  SchemeEntry entry = initialSchemeEntry();
  for (int s = 1; s <= MAX_SLOTS; ++s) {
    entry.gridFirstLink[s] = entry.gridSecondLink[s] = entry.gridCarrier[s] = entry.gridClutch[s] = ' ';
    entry.parameterK[s] = 0.0f;
    entry.efficiency[s] = 0.0f;
  }
  int s = 0;
  for (const GridSlot& slot : slots) {
    ++s;
    entry.gridFirstLink[s] = slot.first;
    entry.gridSecondLink[s] = slot.second;
    entry.gridCarrier[s] = slot.carrier;
    entry.gridClutch[s] = slot.clutch;
    entry.parameterK[s] = slot.k;
    entry.efficiency[s] = slot.efficiency;
  }
  return entry;
}

inline SchemeEntry gridOf(std::initializer_list<GridSlot> slots) {
  return gridOf(std::span<const GridSlot>(slots.begin(), slots.size()));
}

// The topology as the study sees it, mechanism names "xyzkmpst".
inline SchemeTopology topologyOf(std::initializer_list<GridSlot> slots) {
  SchemeEntry entry = gridOf(slots);
  SchemeTopology topology = initialSchemeTopology();
  buildTopology(entry, topology);
  handOverToStudy(entry, topology);
  topology.mechanismNamesCopy = entry.mechanismNames;
  return topology;
}
