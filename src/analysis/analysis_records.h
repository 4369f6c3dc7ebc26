// What one analysis of the marked modes leaves behind, as typed values in memory:
// AnalysisResults with its per-mode figures and AnalysisRecords with the whole speed and
// torque solutions, the labels, the ratio-expression texts, the speeds of the parking
// candidates and the power flow of every mode. The analysis (analysis/mode_analysis.h)
// writes them once; the result report, the power table, the speed chart and the
// machine-readable writers only read them, so nothing is solved twice.
//
// This header sits below both the analysis and the report and includes neither.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analysis/mode_table.h"
#include "analysis/power_flow.h"
#include "analysis/solver.h"
#include "common/one_based.h"

namespace analysis {

inline constexpr int MAX_ANALYSED_MODES = 25;
inline constexpr float NO_PLANET_SPEED = 666666666.0f;  // held as 666666688
inline constexpr float UNDEFINED_RATIO_LIMIT = -888.0f;  // ratios at or below: undefined
inline constexpr int ELEMENT_LABEL_PLACES = 15;
inline constexpr int EXPRESSION_BYTES = 490;  // the text kept of a ratio expression

// True when the analysis finished mode i without speeds or torques (undefined ratio).
inline bool ratioUndefined(float ratio) { return ratio <= UNDEFINED_RATIO_LIMIT; }

// The speeds of every element with the input at 1. When the system is singular the
// numbers are what the elimination left, not speeds.
struct SpeedSolution {
  SolverVector w{};
  bool singular = false;
};

// The recommended parking mode and the sum of squared speed differences (the links
// other than O and X) of successive forward modes.
struct ParkingRecommendation {
  std::int16_t candidate = 0;  // e: element e of mode 1 replaced by the brake on X; 0 = none solvable
  EngagedSet elements{};       // the candidate's engaged elements, in order
  float bestSum = 0.0f;        // Sbest
  float totalSum = 0.0f;       // Sbest plus the forward-mode differences
};

struct AnalysisRecords {
  // [i]: the speed system of mode i. It is solved for every mode, a mode of undefined
  // ratio included (the report shows no speeds for it, but the sum of squares runs
  // over every mode of the list).
  OneBased<SpeedSolution, MAX_ANALYSED_MODES> speeds{};
  // [i][q]: the torque solution of mode i: t(1..mechanismCount), the reactions of the
  // engaged elements, the external torque; all 0 for a mode of undefined ratio.
  OneBased<SolverVector, MAX_ANALYSED_MODES> torques{};
  // Two characters an element ("T", "*" or "C" and the letter, blanks past the last
  // element) and an engaged place of a mode ("T" or "C" and the letter), code page 866.
  std::array<char, 2 * ELEMENT_LABEL_PLACES> elementLabels{};
  std::array<char, 8 * MAX_ANALYSED_MODES> engagedLabels{};
  // The text of each mode's ratio expression, code page 866, blank-padded; its length
  // is AnalysisResults::expressionLength.
  OneBased<std::array<char, EXPRESSION_BYTES>, MAX_ANALYSED_MODES> expressions{};
  // [e]: mode 1 with its e-th engaged element replaced by the brake on X, the ways to
  // park the report compares; solved only when mode 1's own speeds are.
  OneBased<SpeedSolution, MAX_ENGAGED> parkingCandidates{};
  ParkingRecommendation parking{};  // the best of them
  // [i]: the power flow of mode i (analysis/power_flow.h).
  OneBased<ModePowerFlow, MAX_ANALYSED_MODES> powerFlows{};

  std::string_view elementLabel(int element) const {
    return {elementLabels.data() + 2 * (element - 1), 2};
  }
  std::string_view engagedLabel(int mode, int e) const {
    return {engagedLabels.data() + 8 * (mode - 1) + 2 * (e - 1), 2};
  }
};

struct AnalysisResults {
  std::int16_t analysedModeCount = 0;
  OneBased<float, MAX_ANALYSED_MODES> modeRatio{};
  OneBased<float, MAX_ANALYSED_MODES> modeEfficiency{};
  OneBased<EngagedSet, MAX_ANALYSED_MODES> modeEngaged{};                     // [i][e]
  OneBased<OneBased<float, MAX_ENGAGED>, MAX_ANALYSED_MODES> supportTorque{};  // [i][e]
  OneBased<OneBased<float, MAX_SLOTS>, MAX_ANALYSED_MODES> planetSpeed{};      // [i][j]
  // Lengths of the expression texts in records.expressions (-2: too long, not printed).
  OneBased<std::int16_t, MAX_ANALYSED_MODES> expressionLength{};
  std::int16_t longestExpression = 0;
  AnalysisRecords records{};
};

// The extended-memory block an analysis holds while it runs. Nothing is kept in it any
// more; it is had and given back so that a machine short of extended memory stops at
// the same point as ever.
struct AnalysisStore {
  std::uint16_t handle = 0;  // 0: no block
  static constexpr int SIZE_KB = 16;
};

}  // namespace analysis
