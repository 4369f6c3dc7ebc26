// The records of the last analysis that live in its AnalysisStore (the whole speed and
// torque solutions, the labels, the ratio-expression texts), copied out by the report
// builder just before it releases the store, so that whoever wants the numbers without
// the text (the machine-readable results of vesk --report) reads them afterwards.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/mode_analysis.h"
#include "analysis/solver.h"
#include "common/one_based.h"

namespace platform {
class ExtendedMemory;
}

struct AnalysisRecords {
  std::int16_t modeCount = 0;
  // [i][j]: speed of element j in mode i (input O at 1).
  OneBased<OneBased<float, MAX_UNKNOWNS>, MAX_ANALYSED_MODES> speeds{};
  // [i][q]: the torque solution of mode i: t(1..mechanismCount), the reactions of the
  // engaged elements, the external torque.
  OneBased<OneBased<float, MAX_UNKNOWNS>, MAX_ANALYSED_MODES> torques{};
  // Two characters an element ("T", "*" or "C" and the letter) and an engaged place
  // ("T" or "C" and the letter), as the report prints them.
  std::array<char, 2 * AnalysisStore::ELEMENT_LABEL_PLACES> elementLabels{};
  std::array<char, 8 * MAX_ANALYSED_MODES> engagedLabels{};
  // The text of each mode's ratio expression, code page 866, blank-padded; its length
  // is AnalysisResults::expressionLength.
  OneBased<std::array<char, AnalysisStore::EXPRESSION_BYTES>, MAX_ANALYSED_MODES> expressions{};
};

// Copies the records of the analysis in `store` (results.analysedModeCount modes).
// The records of a mode whose ratio is undefined were never written and are left 0.
void copyAnalysisRecords(platform::ExtendedMemory& xms, const AnalysisStore& store,
                         const AnalysisResults& results, AnalysisRecords& records);
