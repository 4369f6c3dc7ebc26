// The analysis of the marked operating modes: for each, the ratio, the speeds of every
// link and clutch, the torques of the mechanisms and the reactions of the engaged
// elements, the efficiency and the planet speeds.
//
// The marks of the mode selection pick the modes (in display order: decreasing ratio);
// the per-mode numbers go to AnalysisResults, the whole speed and torque solutions, the
// labels and the ratio-expression texts to the AnalysisStore, a 16-kilobyte
// extended-memory block at fixed offsets. analyseModes ends by building the result
// report (analysis/result_report.h), which reads the store and releases it.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/mode_table.h"
#include "common/one_based.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace platform {
class ExtendedMemory;
}
struct ResultReportStore;

inline constexpr int MAX_ANALYSED_MODES = 25;
inline constexpr float NO_PLANET_SPEED = 666666666.0f;  // held as 666666688
inline constexpr float UNDEFINED_RATIO_LIMIT = -888.0f;  // ratios at or below: undefined

struct AnalysisResults {
  std::int16_t analysedModeCount = 0;
  OneBased<float, MAX_ANALYSED_MODES> modeRatio{};
  OneBased<float, MAX_ANALYSED_MODES> modeEfficiency{};
  OneBased<EngagedSet, MAX_ANALYSED_MODES> modeEngaged{};                     // [i][e]
  OneBased<OneBased<float, MAX_ENGAGED>, MAX_ANALYSED_MODES> supportTorque{};  // [i][e]
  OneBased<OneBased<float, MAX_SLOTS>, MAX_ANALYSED_MODES> planetSpeed{};      // [i][j]
  // Lengths of the expression texts kept in the store (-2: too long, not printed).
  OneBased<std::int16_t, MAX_ANALYSED_MODES> expressionLength{};
  std::int16_t longestExpression = 0;
};

// True when the analysis finished mode i without speeds or torques (undefined ratio).
inline bool ratioUndefined(float ratio) { return ratio <= UNDEFINED_RATIO_LIMIT; }

// The 16-kilobyte extended-memory block of one analysis and its layout.
struct AnalysisStore {
  std::uint16_t handle = 0;  // 0: no block

  static constexpr int SIZE_KB = 16;
  static constexpr std::uint32_t RECORD_BYTES = 52;  // 13 reals
  static constexpr std::uint32_t SPEEDS = 0;
  static constexpr std::uint32_t TORQUES = 1500;
  static constexpr std::uint32_t ENGAGED_LABELS = 3000;  // 8 bytes a mode
  static constexpr std::uint32_t ELEMENT_LABELS = 3200;  // 2 bytes an element, 15
  static constexpr std::uint32_t EXPRESSIONS = 3300;     // 490 bytes a mode
  static constexpr std::uint32_t EXPRESSION_BYTES = 490;
  static constexpr int ELEMENT_LABEL_PLACES = 15;

  static constexpr std::uint32_t speedOffset(int mode) { return SPEEDS + RECORD_BYTES * (mode - 1); }
  static constexpr std::uint32_t torqueOffset(int mode) { return TORQUES + RECORD_BYTES * (mode - 1); }
  static constexpr std::uint32_t engagedLabelOffset(int mode, int e) {
    return ENGAGED_LABELS + 8 * (mode - 1) + 2 * (e - 1);
  }
  static constexpr std::uint32_t expressionOffset(int mode) {
    return EXPRESSIONS + EXPRESSION_BYTES * (mode - 1);
  }
};

enum class AnalysisOutcome : std::int16_t {
  Done,              // results and report are in place
  NoMarkedModes,     // nothing marked: the caller shows NO_MARKED_MODES_MESSAGE
  StopNoStore,       // the analysis block could not be had: stop " w5_1" as well
  StopNoReportBlock, // the report block could not be had: stop " w5_1"
  StopStoreRelease,  // the analysis block could not be released: stop "w5."
};

// The message box text of an empty selection (code page 866, no colour code).
std::string_view noMarkedModesMessage();
// The stop message of a fatal outcome (code page 866); empty for Done and NoMarkedModes.
std::string_view analysisStopMessage(AnalysisOutcome outcome);

// Everything analyseModes reads and writes, gathered so the callers pass one record.
struct AnalysisInputs {
  const SchemeEntry& entry;        // the title
  const SchemeTopology& topology;  // after the hand-over to the study
  const ModeTable& table;
  const SortedOrder& sortedOrder;
  const ModeMarks& modeMarks;
};

// Analyses the marked modes and builds the report. With no mark, AnalysisResults keeps
// its previous contents and nothing is allocated (the caller shows the message).
// The block is handed to the report builder in report.analysis.
AnalysisOutcome analyseModes(const AnalysisInputs& inputs, platform::ExtendedMemory& xms,
                             AnalysisResults& results, ResultReportStore& report);
