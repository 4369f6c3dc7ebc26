// Enumeration, marking and analysis of a batch study, with the messages and exit
// statuses of the batch front ends.
#include "analysis/batch_analysis.h"

#include <cstdio>

#include "analysis/ratio_expression.h"
#include "common/cp866.h"

namespace analysis {

// Takes a batch study from its element list to finished results, turning each failure into a
// message on standard error and an exit status. Modes are enumerated into the table, ordered,
// marked and then analysed, each step reading what the one before left in the shared
// BatchAnalysis. The report stays held unless the second entry point releases it.
void enumerateBatchModes(const BatchStudy& study, ModeTable& table) {
  emptyModeTable(table);
  // Needed by the enumeration but dropped on return; callers get only the table.
  RatioExpressionTable expression{};
  enumerateModes(table, study.topology, expression, study.list.count, study.list.elements);
}

int analyseBatchStudyKeepingReport(const char* command, const BatchStudy& study, BatchAnalysis& a) {
  enumerateBatchModes(study, a.table);
  a.sortedOrder = displayOrder(a.table);
  const int marked = markEveryVariant(a.table, a.sortedOrder, a.marks);
  // Checked before the analysis starts: 25 marked modes pass, 26 end here with status 3.
  if (marked > MAX_ANALYSED_MODES) {
    std::fprintf(stderr,
                 "%s: the elements give %d modes (%d ratios); at most %d can be analysed: list "
                 "fewer elements with --elements\n",
                 command, marked, a.table.ratioCount, MAX_ANALYSED_MODES);
    return 3;
  }
  const AnalysisInputs inputs{study.entry, study.topology, a.table, a.sortedOrder, a.marks, a.reportLines};
  const AnalysisOutcome outcome = analyseModes(inputs, a.xms, a.results, a.report);
  if (outcome == AnalysisOutcome::NoMarkedModes) {
    // This message is held in code page 866, so it is converted for the terminal.
    std::fprintf(stderr, "%s\n", cp866::toUtf8(noMarkedModesMessage()).c_str());
    return 3;
  }
  if (outcome != AnalysisOutcome::Done) {
    std::fprintf(stderr, "%s\n", std::string(analysisStopMessage(outcome)).c_str());
    return 4;
  }
  return 0;
}

int analyseBatchStudy(const char* command, const BatchStudy& study, BatchAnalysis& a) {
  const int status = analyseBatchStudyKeepingReport(command, study, a);
  // Release is tried only after success; if it fails, a finished analysis still returns 4.
  if (status == 0 && !releaseResultReport(a.xms, a.report)) {
    std::fprintf(stderr, "%s\n", std::string(analysisStopMessage(AnalysisOutcome::StopStoreRelease)).c_str());
    return 4;
  }
  return status;
}

}  // namespace analysis
