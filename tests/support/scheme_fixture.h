// Schemes for the tests and benchmarks, written the way the entry grid holds them: each
// column as its four cells "I link, II link, carrier, clutch", '.' for a blank cell.
//
//     "OaX."   a planetary mechanism: I link O, II link a, carrier X
//     ".ba1"   a clutch mechanism: clutch 1 couples its I link a (typed in the carrier
//              row) and its II link b
//     "...."   an unused column
//
// Columns are slots 1, 2, ... in order; every column after the last is unused.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "scheme/scheme_model.h"

namespace test_support {

// One grid column with its parameter k and efficiency (an unused column holds 0 and 0).
struct GridSlot {
  GridSlot(const char* cells, float k = -2.0f, float efficiency = 0.97f);
  GridSlot(const std::string& cells, float k = -2.0f, float efficiency = 0.97f)
      : GridSlot(cells.c_str(), k, efficiency) {}
  char first, second, carrier, clutch;
  float k, efficiency;
};

// Only the four cells of slot s; k and efficiency are left as they are.
void setSlot(scheme::SchemeEntry& entry, int s, const GridSlot& column);

// The grid alone, as the entry screen holds it before the check.
scheme::SchemeEntry gridOf(const std::vector<GridSlot>& columns);

// The grid with its derivation and the hand-over to the study, as the scheme screen
// leaves them for the study.
struct Scheme {
  scheme::SchemeEntry entry = scheme::initialSchemeEntry();
  scheme::SchemeTopology topology = scheme::initialSchemeTopology();
  std::int16_t element(char letter) const { return scheme::findElement(topology, letter); }
};
Scheme schemeOf(const std::vector<GridSlot>& columns);
inline scheme::SchemeTopology topologyOf(const std::vector<GridSlot>& columns) { return schemeOf(columns).topology; }

// Columns made or kept as strings (generated schemes, tables of cases), each with the
// default k and efficiency.
std::vector<GridSlot> columnsOf(const std::vector<std::string>& cells);

}  // namespace test_support
