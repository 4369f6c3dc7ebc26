// A whole batch study of a four-set, three-clutch scheme (11 elements, 3 engaged per
// mode): scheme check and hand-over, enumeration of every element combination, analysis
// of up to 25 modes and the result report; and the enumeration and the analysis with its
// report on their own. The ten-speed (8 mechanisms, 13 elements) is studied the way
// vesk --report and --sequences study it; the instruction counts of those whole runs
// are checked by instruction_goals.sh beside this file.
#include <benchmark/benchmark.h>

#include "analysis/mode_analysis.h"
#include "analysis/mode_table.h"
#include "analysis/ratio_expression.h"
#include "analysis/result_report.h"
#include "analysis/shift_sequences.h"
#include "platform/platform.h"
#include "scheme/check_scheme.h"
#include "scheme/scheme_model.h"
#include "support/scheme_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace test_support;

namespace {

SchemeEntry fourSetEntry() {
  return gridOf({{"abO.", -2.0f}, {"aXd.", -1.8f}, {"edX.", -2.2f}, {"efg.", 1.9f, 0.96f},
                 ".eO1", ".fO2", ".Xg3"});
}

// Thirteen elements (ten links, three clutches) and five degrees of freedom: 330
// element sets of four to enumerate, the largest study the program takes.
SchemeEntry thirteenElementEntry() {
  return gridOf({"Oab.", {"bcd.", -2.5f}, {"deX.", -1.7f}, {"afg.", 2.2f, 0.96f}, {"ghX.", -3.1f},
                 ".fc1", ".Oe2", ".bh3"});
}

// Four simple sets, brakes a and b, four clutches: its six shift elements give 14 modes.
SchemeEntry tenSpeedEntry() {
  return gridOf({{"abc.", -2.0f}, {"adO.", -1.6f}, {"def.", -3.7f}, {"gcX.", -2.0f}, ".eO1", ".Xf2", ".gd3", ".ec4"});
}
constexpr const char* kTenSpeedShiftElements = "a b C1 C2 C3 C4";

struct Prepared {
  SchemeEntry entry;
  SchemeTopology topology = initialSchemeTopology();
  ModeTable table{};
  SortedOrder sortedOrder{};
  ModeMarks marks{};
};

void checkAndHandOver(Prepared& p) {
  evaluateScheme(p.entry, p.topology);
  handOverToStudy(p.entry, p.topology);
  p.topology.mechanismNamesCopy = p.entry.mechanismNames;
}

void enumerate(Prepared& p, const std::string& letters = "") {
  const ElementList list = parseElementList(p.topology, letters.empty() ? defaultElementListText(p.topology) : letters);
  emptyModeTable(p.table);
  RatioExpressionTable expression{};
  enumerateModes(p.table, p.topology, expression, list.count, list.elements);
}

// The analysis as it was before the enumeration kept each mode's expression: every
// expression built again for the analysis and again for the formula text.
void forgetKeptExpressions(Prepared& p) {
  for (auto& row : p.table.variantExpressions)
    for (KeptExpression& kept : row) kept.kept = false;
}

void markUpTo25(Prepared& p) {
  p.sortedOrder = displayOrder(p.table);
  markEveryVariant(p.table, p.sortedOrder, p.marks, MAX_ANALYSED_MODES);
}

int analyseAndReport(Prepared& p, platform::ExtendedMemory& xms, AnalysisResults& results,
                     ResultReportStore& report) {
  const AnalysisInputs in{p.entry, p.topology, p.table, p.sortedOrder, p.marks};
  analyseModes(in, xms, results, report);
  const int lines = report.lineCount;
  releaseResultReport(xms, report);
  return lines;
}

// Check, enumeration, marking of up to 25 variants, analysis and report: the study of
// vesk --report without the file and the printing.
void wholeBatchStudy(benchmark::State& state, const SchemeEntry& entry, bool reuse) {
  platform::ExtendedMemory xms(16384, true);
  AnalysisResults results;
  ResultReportStore report;
  int lines = 0, modes = 0, ratios = 0;
  for (auto _ : state) {
    Prepared p;
    p.entry = entry;
    checkAndHandOver(p);
    enumerate(p);
    if (!reuse) forgetKeptExpressions(p);
    markUpTo25(p);
    lines = analyseAndReport(p, xms, results, report);
    modes = results.analysedModeCount;
    ratios = p.table.ratioCount;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["ratios"] = ratios;
  state.counters["modes"] = modes;
  state.counters["lines"] = lines;
}

// Each study twice: reusing the kept expressions (the program) and building them again
// (the figure before).
void BM_WholeBatchStudy(benchmark::State& state) { wholeBatchStudy(state, fourSetEntry(), true); }
BENCHMARK(BM_WholeBatchStudy)->Unit(benchmark::kMicrosecond);
void BM_WholeBatchStudyBuildingAgain(benchmark::State& state) { wholeBatchStudy(state, fourSetEntry(), false); }
BENCHMARK(BM_WholeBatchStudyBuildingAgain)->Unit(benchmark::kMicrosecond);

void BM_ThirteenElementStudy(benchmark::State& state) { wholeBatchStudy(state, thirteenElementEntry(), true); }
BENCHMARK(BM_ThirteenElementStudy)->Unit(benchmark::kMicrosecond);
void BM_ThirteenElementStudyBuildingAgain(benchmark::State& state) {
  wholeBatchStudy(state, thirteenElementEntry(), false);
}
BENCHMARK(BM_ThirteenElementStudyBuildingAgain)->Unit(benchmark::kMicrosecond);

void BM_EnumerationOnly(benchmark::State& state) {
  Prepared p;
  p.entry = fourSetEntry();
  checkAndHandOver(p);
  for (auto _ : state) {
    enumerate(p);
    benchmark::DoNotOptimize(p.table.ratioCount);
  }
  state.counters["ratios"] = p.table.ratioCount;
}
BENCHMARK(BM_EnumerationOnly)->Unit(benchmark::kMicrosecond);

// The analysis and report alone, on the table of one enumeration.
void analysisAndReport(benchmark::State& state, const SchemeEntry& entry, bool reuse) {
  Prepared p;
  p.entry = entry;
  checkAndHandOver(p);
  enumerate(p);
  if (!reuse) forgetKeptExpressions(p);
  markUpTo25(p);
  platform::ExtendedMemory xms(16384, true);
  AnalysisResults results;
  ResultReportStore report;
  for (auto _ : state) benchmark::DoNotOptimize(analyseAndReport(p, xms, results, report));
}

void BM_AnalysisAndReport(benchmark::State& state) { analysisAndReport(state, fourSetEntry(), true); }
BENCHMARK(BM_AnalysisAndReport)->Unit(benchmark::kMicrosecond);
void BM_AnalysisAndReportBuildingAgain(benchmark::State& state) { analysisAndReport(state, fourSetEntry(), false); }
BENCHMARK(BM_AnalysisAndReportBuildingAgain)->Unit(benchmark::kMicrosecond);
void BM_ThirteenElementAnalysis(benchmark::State& state) { analysisAndReport(state, thirteenElementEntry(), true); }
BENCHMARK(BM_ThirteenElementAnalysis)->Unit(benchmark::kMicrosecond);
void BM_ThirteenElementAnalysisBuildingAgain(benchmark::State& state) {
  analysisAndReport(state, thirteenElementEntry(), false);
}
BENCHMARK(BM_ThirteenElementAnalysisBuildingAgain)->Unit(benchmark::kMicrosecond);


// vesk --report of the ten-speed without the file reading and the printing: check,
// enumeration over the six shift elements, analysis and report lines; and the same with
// the figures alone, as --format json and csv have them.
void tenSpeedStudy(benchmark::State& state, bool reportLines) {
  platform::ExtendedMemory xms(16384, true);
  AnalysisResults results;
  ResultReportStore report;
  int modes = 0;
  for (auto _ : state) {
    Prepared p;
    p.entry = tenSpeedEntry();
    checkAndHandOver(p);
    enumerate(p, kTenSpeedShiftElements);
    markUpTo25(p);
    AnalysisInputs in{p.entry, p.topology, p.table, p.sortedOrder, p.marks};
    in.reportLines = reportLines;
    analyseModes(in, xms, results, report);
    benchmark::DoNotOptimize(report.lineCount);
    releaseResultReport(xms, report);
    modes = results.analysedModeCount;
  }
  state.counters["modes"] = modes;
}
void BM_TenSpeedReport(benchmark::State& state) { tenSpeedStudy(state, true); }
BENCHMARK(BM_TenSpeedReport)->Unit(benchmark::kMicrosecond);
void BM_TenSpeedFiguresAlone(benchmark::State& state) { tenSpeedStudy(state, false); }
BENCHMARK(BM_TenSpeedFiguresAlone)->Unit(benchmark::kMicrosecond);

// vesk --sequences of the ten-speed: every element listed (330 sets of four), then the
// search for the longest clutch-to-clutch sequences.
void BM_TenSpeedSequences(benchmark::State& state) {
  int longest = 0;
  for (auto _ : state) {
    Prepared p;
    p.entry = tenSpeedEntry();
    checkAndHandOver(p);
    enumerate(p);
    const SequenceSearch search = findShiftSequences(p.table, p.topology.engagedPerMode, 5);
    longest = search.longest;
    benchmark::DoNotOptimize(search.sequences.data());
  }
  state.counters["gears"] = longest;
}
BENCHMARK(BM_TenSpeedSequences)->Unit(benchmark::kMicrosecond);

}  // namespace
