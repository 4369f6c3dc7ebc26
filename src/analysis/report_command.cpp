// vesk --report: the whole study of a scheme file without a screen.
//
// scheme file -> check and hand-over (batch_scheme) -> modes of the element list
// (enumerateModes) -> every variant of every ratio marked in display order ->
// analyseModes -> the report lines on standard output (UTF-8, trailing blanks trimmed)
// and, with --out, as a result file (80-character code-page-866 lines, CR LF).
//
// Exit status: 0 done; 1 unusable arguments, unreadable scheme file or unwritable
// output; 2 a fault of the scheme or of the element list; 3 no mode or more than 25
// modes to analyse; 4 a stop of the analysis (extended memory).
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/batch_scheme.h"
#include "analysis/mode_analysis.h"
#include "analysis/mode_table.h"
#include "analysis/power_flow.h"
#include "analysis/ratio_expression.h"
#include "analysis/report_command.h"
#include "analysis/result_report.h"
#include "common/cp866.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

constexpr const char* kHelp =
    "usage: vesk --report SCHEME [--elements LETTERS] [--out FILE] [--power]\n"
    "\n"
    "Studies the scheme file SCHEME (a 560-byte scheme file of DATA, user or current-scheme\n"
    "form) without a screen: checks it, enumerates the operating modes of the listed brakes\n"
    "and clutches, analyses every variant of every ratio (at most 25) and prints the result\n"
    "report, one line per report line, in UTF-8.\n"
    "\n"
    "  --elements LETTERS  the brakes and clutches to use, as in the element-list entry:\n"
    "                      link letters for brakes, C and the letter for clutches, blanks\n"
    "                      optional (\"a b C1\" or \"abC1\"); a lone C is the link C.\n"
    "                      Default: every element except O and X.\n"
    "  --out FILE          also write the report as a result file: 80-character\n"
    "                      code-page-866 lines ended by CR LF. A regular FILE is\n"
    "                      replaced whole once the report is complete (a link is\n"
    "                      followed); a device or pipe is written in place. FILE may\n"
    "                      not be the scheme file.\n"
    "  --power             after the report, the power flow of every mode on standard\n"
    "                      output: member powers (input power 1), meshing power of each\n"
    "                      planetary mechanism, the largest member power with a flag for\n"
    "                      circulating power, and the first-order efficiency estimate.\n"
    "\n"
    "Exit status: 0 done; 1 bad arguments, unreadable scheme, or FILE not written (the\n"
    "reason on standard error); 2 a fault of the scheme or of LETTERS (the program's\n"
    "message on standard error); 3 no mode or more than 25 modes to analyse; 4 the\n"
    "analysis stopped (extended memory).\n";

}  // namespace

int runReportCommand(const std::vector<std::string>& args) {
  constexpr const char* kCommand = "vesk --report";
  // --power is this command's own flag; the rest is the batch commands' common line.
  bool power = false;
  std::vector<std::string> common;
  for (const std::string& a : args) {
    if (a == "--power") power = true;
    else common.push_back(a);
  }
  BatchArguments arguments;
  std::string error;
  if (!parseBatchArguments(common, true, arguments, error)) return batchUsageError(kCommand, error);
  if (arguments.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  // Written over, the scheme would be lost before anyone saw the report.
  if (arguments.haveOut && platform::isSameFile(arguments.outPath, arguments.schemePath))
    return batchUsageError(kCommand, "--out names the scheme file itself");
  BatchStudy study;
  if (const int status = startBatchStudy(kCommand, arguments, true, study); status != 0)
    return status;
  const SchemeEntry& entry = study.entry;
  const SchemeTopology& topology = study.topology;
  const ElementList& list = study.list;

  ModeTable table;
  emptyModeTable(table);
  RatioExpressionTable expression{};
  enumerateModes(table, topology, expression, list.count, list.elements);

  const SortedOrder sortedOrder = displayOrder(table);
  ModeMarks marks{};
  const int marked = markEveryVariant(table, sortedOrder, marks);
  if (marked > MAX_ANALYSED_MODES) {
    std::fprintf(stderr,
                 "vesk --report: the elements give %d modes (%d ratios); at most %d can be "
                 "analysed: list fewer elements with --elements\n",
                 marked, table.ratioCount, MAX_ANALYSED_MODES);
    return 3;
  }

  platform::ExtendedMemory xms = platform::ExtendedMemory::fromEnvironment();
  AnalysisResults results;
  ResultReportStore report;
  const AnalysisInputs inputs{entry, topology, table, sortedOrder, marks};
  const AnalysisOutcome outcome = analyseModes(inputs, xms, results, report);
  if (outcome == AnalysisOutcome::NoMarkedModes) {
    std::fprintf(stderr, "%s\n", cp866::toUtf8(noMarkedModesMessage()).c_str());
    return 3;
  }
  if (outcome != AnalysisOutcome::Done) {
    std::fprintf(stderr, "%s\n", std::string(analysisStopMessage(outcome)).c_str());
    return 4;
  }

  const std::vector<std::string> lines = reportLines(xms, report);
  if (arguments.haveOut) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    if (const platform::SaveStatus saved = platform::saveFile(arguments.outPath, bytes); !saved.ok()) {
      std::fprintf(stderr, "vesk --report: cannot write '%s': %s\n", arguments.outPath.c_str(),
                   saved.reason().c_str());
      return 1;
    }
  }
  for (const auto& l : lines) std::fprintf(stdout, "%s\n", trimmedUtf8(l).c_str());
  if (power) {
    std::fprintf(stdout, "\n");
    for (const auto& l : powerTableLines(topology, results)) std::fprintf(stdout, "%s\n", l.c_str());
  }
  releaseResultReport(xms, report);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
