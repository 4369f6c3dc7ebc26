// Clutch-to-clutch shift sequences over the recorded modes of a ModeTable.
//
// Two modes are neighbours when their sets of engaged elements differ in exactly one
// element (one released, one engaged). A forward sequence is a chain of modes with
// positive, strictly decreasing ratios, each the neighbour of the next. The search finds
// the longest chains and ranks them by spread (first ratio / last ratio, larger first),
// then by evenness: the root mean square of ln(step / geometric step) over the steps,
// 0 for a geometric progression. For the first gear of each chain the reverse modes
// (negative ratio) that neighbour it are listed.
//
// The table holds at most 25 ratios of 10 variants, so the graph has at most 250 modes;
// the search keeps, for every mode and chain length, only the best K chains that start
// there (a K-best dynamic programme over the ratio order), which bounds the work by
// modes x lengths x (neighbours + K log neighbours).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/mode_table.h"

namespace analysis {

inline constexpr int MAX_SEQUENCE_TOP = 100;  // --top at most

struct ShiftGear {
  std::int16_t ratioIndex = 0;  // row of the ModeTable (table order)
  std::int16_t variant = 0;
  float ratio = 0.0f;
  EngagedSet engaged{};
};

struct ShiftSequence {
  std::vector<ShiftGear> gears;     // first gear (largest ratio) first
  std::vector<ShiftGear> reverses;  // reverse modes neighbouring the first gear
  double spread = 1.0;              // gears.front().ratio / gears.back().ratio
  double evenness = 0.0;            // rms of ln(step / geometric step); 0 when < 3 gears
};

struct SequenceSearch {
  int modeCount = 0;        // recorded modes (variants) in the table
  int forwardCount = 0;     // of them with a positive ratio
  int longest = 0;          // gears in the longest chain (0: no forward mode)
  double chainCount = 0.0;  // chains of that length (may be very large)
  std::vector<ShiftSequence> sequences;  // the best `top`, best first
};

// True when the two sets of n engaged elements differ in exactly one element.
bool modesAreNeighbours(const EngagedSet& a, const EngagedSet& b, std::int16_t n);

// The evenness figure of a chain of ratios (largest first).
double sequenceEvenness(const std::vector<double>& ratios);

// The best `top` longest forward sequences of the table's modes (top in 1..MAX_SEQUENCE_TOP).
SequenceSearch findShiftSequences(const ModeTable& table, std::int16_t engagedPerMode, int top);

}  // namespace analysis
