// The whole study of a batch front end after the scheme is ready: the modes of the
// element list, every variant marked in display order, and the analysis, as
// `vesk --report` runs it. Shared by the front ends that start from analysed modes.
#pragma once

#include "analysis/batch_study.h"
#include "analysis/mode_analysis.h"
#include "analysis/result_report.h"
#include "analysis/mode_table.h"
#include "platform/platform.h"

namespace analysis {

struct BatchAnalysis {
  ModeTable table{};
  SortedOrder sortedOrder{};
  ModeMarks marks{};
  platform::ExtendedMemory xms = platform::ExtendedMemory::fromEnvironment();
  AnalysisResults results{};
  ResultReportStore report{};
  bool reportLines = true;  // false: the figures alone, no text report
};

// The modes of study.list in study's table (the enumeration alone).
void enumerateBatchModes(const BatchStudy& study, ModeTable& table);

// Enumerates, marks and analyses, leaving the report in analysis.report for the caller to
// read and release. Returns 0, or the exit status with its message on standard error:
// 3 no mode or more than 25 modes, 4 the analysis stopped.
int analyseBatchStudyKeepingReport(const char* command, const BatchStudy& study, BatchAnalysis& analysis);
// The same, for the front ends that need the analysis alone: the report is released.
int analyseBatchStudy(const char* command, const BatchStudy& study, BatchAnalysis& analysis);

}  // namespace analysis
