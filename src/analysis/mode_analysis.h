// The analysis of the marked operating modes: for each, the ratio, the speeds of every
// link and clutch, the torques of the mechanisms and the reactions of the engaged
// elements, the efficiency, the planet speeds and the power flow.
//
// The marks of the mode selection pick the modes (in display order: decreasing ratio);
// everything goes to AnalysisResults and its records (analysis/analysis_records.h).
// analyseModes holds a 16-kilobyte extended-memory block while it works, as the
// capacity of the machine is judged by it, and ends by building the result report
// (analysis/result_report.h), which gives the block back.
#pragma once

#include <cstdint>
#include <string_view>

#include "analysis/analysis_records.h"
#include "analysis/mode_table.h"
#include "common/one_based.h"
#include "scheme/scheme_model.h"

using namespace scheme;

namespace platform {
class ExtendedMemory;
}

namespace analysis {

struct ResultReportStore;

enum class AnalysisOutcome : std::int16_t {
  Done,              // results and report are in place
  NoMarkedModes,     // nothing marked: the caller shows NO_MARKED_MODES_MESSAGE
  StopNoStore,       // the analysis block could not be had: stop " w5_1" as well
  StopNoReportBlock, // the report block could not be had: stop " w5_1"
  StopReportStore,   // a line could not be stored in the report block: stop " w5_1"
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
  // False: the figures alone, the report block had and given back without lines.
  bool reportLines = true;
};

// Analyses the marked modes and builds the report. With no mark, AnalysisResults keeps
// its previous contents and nothing is allocated (the caller shows the message).
// The block is handed to the report builder in report.analysis.
AnalysisOutcome analyseModes(const AnalysisInputs& inputs, platform::ExtendedMemory& xms,
                             AnalysisResults& results, ResultReportStore& report);

}  // namespace analysis
