// The analysis of the marked modes, from the marks to the filled AnalysisResults.
//
// Each mode is solved twice: the speeds with the input turning at 1, the torques with a
// unit torque on the input and the output torque unknown (that unknown is the ideal
// ratio). The efficiency comes from the ratio expression evaluated with every k moved by
// the mechanism's efficiency in the direction of the power flow through it; the power
// direction is read off the speed and torque solutions of the same mode, and so is the
// power flow kept in the records. The ratio expression of a mode is the one the
// enumeration kept in the mode table where it kept one (the same codes a build gives,
// so the same sums in the same order); otherwise it is built here.
#include "analysis/mode_analysis.h"

#include <array>
#include <cmath>

#include "analysis/power_flow.h"
#include "analysis/ratio_expression.h"
#include "analysis/result_report.h"
#include "analysis/solver.h"
#include "common/cp866.h"
#include "platform/platform.h"

using namespace cp866::literals;

namespace analysis {

namespace {

enum ModeStatus : int { ORDINARY = 1, OUTPUT_CANNOT_TURN = -1, OUTPUT_ENGAGED = -2 };

char labelKind(const SchemeTopology& topology, std::int16_t element, bool braked) {
  if (element > topology.linkCount) return 'C';
  return braked ? 'T' : '*';
}

using ModeList = OneBased<EngagedSet, MAX_ANALYSED_MODES>;
// The expression the table kept for each mode of the list, where it kept one.
using KeptList = OneBased<const KeptExpression*, MAX_ANALYSED_MODES>;

// The analysis list: the marked variants in display order, at most MAX_ANALYSED_MODES,
// with the expressions kept for them. It is gathered aside so that an empty selection
// leaves the last results as they were.
std::int16_t gatherMarkedVariants(const AnalysisInputs& in, ModeList& list, KeptList& kept) {
  const std::int16_t n = in.topology.engagedPerMode;
  std::int16_t count = 0;
  for (std::int16_t i = 1; i <= in.table.ratioCount; ++i)
    for (std::int16_t v = 1; v <= MAX_VARIANTS; ++v) {
      const std::int16_t mark = in.modeMarks[i][v];
      if (mark == 0 || count >= MAX_ANALYSED_MODES) continue;
      ++count;
      for (std::int16_t e = 1; e <= n; ++e)
        list[count][e] = in.table.variantElements[in.sortedOrder[i]][mark][e];
      kept[count] = &in.table.variantExpressions[in.sortedOrder[i]][mark];
    }
  return count;
}

// The expression of `engaged` in `expression`: the kept one where it fits, else built.
// Either way the table holds what a build leaves (terms 1..t2, t1, t2).
void expressionOf(RatioExpressionTable& expression, const KeptExpression* kept, const SchemeTopology& topo,
                  const EngagedSet& engaged) {
  if (kept && reuseExpression(expression, *kept, topo, engaged, topo.engagedPerMode)) return;
  buildRatioExpression(expression, topo, OneBasedView<const std::int16_t>(engaged), topo.engagedPerMode, 1, 2);
}

// Element labels: a link braked in some mode of the list is "T", one never braked "*",
// a clutch "C"; each followed by its letter.
void labelElements(AnalysisRecords& records, const SchemeTopology& topo, const ModeList& list, std::int16_t count) {
  const std::int16_t n = topo.engagedPerMode;
  auto& labels = records.elementLabels;
  labels.fill(BLANK);
  for (std::int16_t j = 1; j <= topo.elementCount && j <= ELEMENT_LABEL_PLACES; ++j) {
    bool braked = false;
    for (std::int16_t i = 1; i <= count; ++i)
      for (std::int16_t e = 1; e <= n; ++e) braked = braked || list[i][e] == j;
    labels[static_cast<std::size_t>(2 * (j - 1))] = labelKind(topo, j, braked);
    labels[static_cast<std::size_t>(2 * (j - 1) + 1)] = topo.elementLetters[j];
  }
}

// The engaged elements of mode i, "T" (brake) or "C" (clutch) and the letter each.
void labelEngaged(AnalysisRecords& records, const SchemeTopology& topo, std::int16_t i,
                  const EngagedSet& engaged) {
  auto& labels = records.engagedLabels;
  for (std::int16_t e = 1; e <= topo.engagedPerMode; ++e) {
    const std::int16_t el = engaged[e];
    const std::size_t at = static_cast<std::size_t>(8 * (i - 1) + 2 * (e - 1));
    labels[at] = el > topo.linkCount ? 'C' : 'T';
    labels[at + 1] = topo.elementLetters[el];
  }
}

// The solver's and the expression's work space, shared by the modes of one analysis
// in turn, and where each mode's results go.
struct ModeWork {
  const SchemeTopology& topo;
  AnalysisResults& results;
  RatioExpressionTable expression{};
  SolverMatrix a{};
  SolverVector b{};
};

// The three member speeds of every mechanism, from the speed solution in b.
using MemberSpeeds = OneBased<float, 3 * MAX_SLOTS>;
MemberSpeeds memberSpeeds(const SchemeTopology& topo, const SolverVector& b) {
  MemberSpeeds w{};
  for (std::int16_t p = 1; p <= topo.mechanismCount; ++p)
    for (int j = 1; j <= 3; ++j) w[3 * (p - 1) + j] = b[topo.mechanismElements[p][j]];
  return w;
}

// Whether the mode has a ratio at all: not when X itself is engaged (the brake on X then
// carries the whole unit load), nor when the expression says X cannot turn. For an
// ordinary mode the expression is left built in work.expression.
ModeStatus classifyMode(ModeWork& work, const EngagedSet& engaged, const KeptExpression* kept,
                        SolverVector& torque) {
  const SchemeTopology& topo = work.topo;
  for (std::int16_t e = 1; e <= topo.engagedPerMode; ++e)
    if (engaged[e] == 2) {
      torque[topo.mechanismCount + e] = 1.0f;
      return OUTPUT_ENGAGED;
    }
  expressionOf(work.expression, kept, topo, engaged);
  return work.expression.t2 == 0 ? OUTPUT_CANNOT_TURN : ORDINARY;
}

// The efficiency: the ratio expression evaluated with each planetary mechanism's k moved
// by its efficiency in the direction of the power through it, over the ideal ratio u.
float modeEfficiency(const ModeWork& work, const MemberSpeeds& w, const SolverVector& torque) {
  const SchemeTopology& topo = work.topo;
  const std::int16_t mc = topo.mechanismCount;
  const float u = torque[topo.elementCount];
  OneBased<float, MAX_SLOTS> kModified{};
  for (std::int16_t p = 1; p <= mc; ++p) {
    if (topo.mechanismK[p] == 1.0f) {
      kModified[p] = 1.0f;
      continue;
    }
    const float power = (w[3 * (p - 1) + 1] - w[3 * (p - 1) + 3]) * torque[p];
    const float eta = topo.mechanismEfficiency[p];
    const float factor = power >= 0.0f ? eta : 1.0f / eta;
    kModified[p] = factor * topo.mechanismK[p];
  }
  if (u == 0.0f) return 0.0f;
  return evaluateRatioExpression(work.expression, mc, OneBasedView<const float>(kModified), work.expression.t1,
                                 work.expression.t2) /
         u;
}

// The planet speeds relative to the carrier, NO_PLANET_SPEED where k is 1 or -1.
void planetSpeeds(const SchemeTopology& topo, const MemberSpeeds& w, OneBased<float, MAX_SLOTS>& speeds) {
  speeds.fill(NO_PLANET_SPEED);
  for (std::int16_t j = 1; j <= topo.planetaryCount; ++j) {
    const std::int16_t p = topo.planetaryMechanisms[j];
    const float c = 1.0f - std::fabs(topo.mechanismK[p]);
    if (c != 0.0f) speeds[j] = 2.0f * (w[3 * (p - 1) + 1] - w[3 * (p - 1) + 3]) / c;
  }
}

// The speeds of `engaged` with the input at 1, solved in the shared work space.
SpeedSolution solveSpeeds(ModeWork& work, const EngagedSet& engaged) {
  const SchemeTopology& topo = work.topo;
  SpeedSolution s;
  s.singular = solveModeSpeeds(topo.elementCount, 1, topo.mechanismElements, topo.mechanismCount,
                               topo.engagedPerMode, engaged, topo.mechanismK, work.a, work.b) != 0;
  s.w = work.b;
  return s;
}

// Mode i: its ratio, speed and torque solutions, efficiency, support torques, planet
// speeds and power flow.
void analyseMode(ModeWork& work, std::int16_t i, const EngagedSet& engaged, const KeptExpression* kept) {
  const SchemeTopology& topo = work.topo;
  const std::int16_t mc = topo.mechanismCount, n = topo.engagedPerMode, elements = topo.elementCount;
  const OneBasedView<const float> k(topo.mechanismK);
  AnalysisResults& results = work.results;
  AnalysisRecords& records = results.records;

  SolverVector torque{};
  const ModeStatus status = classifyMode(work, engaged, kept, torque);
  // The speeds are wanted even where the ratio turns out undefined: the report's sum
  // of squares runs over every mode.
  records.speeds[i] = solveSpeeds(work, engaged);
  records.torques[i] = SolverVector{};
  records.powerFlows[i] = ModePowerFlow{};
  if (status == ORDINARY) {
    results.modeRatio[i] = evaluateRatioExpression(work.expression, mc, k, work.expression.t1, work.expression.t2);
    if (ratioUndefined(results.modeRatio[i])) {
      // Nothing more is computed; the report shows the mode's other cells blank.
      results.modeEfficiency[i] = 0.0f;
      results.supportTorque[i].fill(0.0f);
      results.planetSpeed[i].fill(NO_PLANET_SPEED);
      return;
    }
  }

  const MemberSpeeds w = memberSpeeds(topo, records.speeds[i].w);
  if (status == ORDINARY) {
    std::int16_t direction = 1;
    const bool singular =
        solveModeTorques(elements, 1, 2, topo.mechanismElements, mc, n, engaged, k, work.a, work.b, direction) != 0;
    torque = work.b;
    results.modeEfficiency[i] = modeEfficiency(work, w, torque);
    // A stopped output transmits nothing, nor does a mode either of whose systems is
    // singular.
    if (results.modeRatio[i] != 0.0f && !singular && !records.speeds[i].singular)
      records.powerFlows[i] = powerFlowOf(topo, records.speeds[i].w, torque);
  } else {
    results.modeRatio[i] = 0.0f;
    results.modeEfficiency[i] = 0.0f;
    if (status == OUTPUT_CANNOT_TURN) {
      std::int16_t direction = -1;
      solveModeTorques(elements, 1, 2, topo.mechanismElements, mc, n, engaged, k, work.a, work.b, direction);
      torque = work.b;
    }
  }

  records.torques[i] = torque;
  results.supportTorque[i].fill(0.0f);
  for (std::int16_t e = 1; e <= n; ++e) results.supportTorque[i][e] = torque[mc + e];
  planetSpeeds(topo, w, results.planetSpeed[i]);
}

// The ways to park: mode 1 with each of its engaged elements in turn replaced by the
// brake on X. Nothing to compare with when mode 1's own speeds are singular.
void solveParkingCandidates(ModeWork& work, const EngagedSet& first) {
  AnalysisRecords& records = work.results.records;
  records.parkingCandidates.fill(SpeedSolution{});
  if (records.speeds[1].singular) return;
  for (std::int16_t e = 1; e <= work.topo.engagedPerMode; ++e) {
    EngagedSet candidate = first;
    candidate[e] = 2;
    records.parkingCandidates[e] = solveSpeeds(work, candidate);
  }
}

// Sum of squared differences over the links other than O and X.
float speedDistance(const SchemeTopology& topo, const AnalysisRecords& records, const SolverVector& v1,
                    const SolverVector& v2) {
  float d = 0.0f;
  for (int j = 3; j <= topo.elementCount; ++j) {
    if (j <= ELEMENT_LABEL_PLACES && records.elementLabel(j)[0] == 'C') continue;
    const float diff = v1[j] - v2[j];
    d = d + diff * diff;
  }
  return d;
}

// The candidate closest to mode 1 in speeds (the first of equals), and the sum of
// squares that starts from it.
ParkingRecommendation recommendParking(const SchemeTopology& topo, const AnalysisResults& res) {
  const AnalysisRecords& records = res.records;
  ParkingRecommendation park;
  // A candidate whose speeds cannot be solved (the input held fast, a link held twice
  // over) is no way to park: its numbers would be leftovers of the elimination. Such
  // candidates are passed over; with none left, or no speeds for mode 1 to compare
  // with, no elements are named and the figure starts from 0.
  const SpeedSolution& v1 = records.speeds[1];
  for (int e = 1; !v1.singular && e <= topo.engagedPerMode; ++e) {
    const SpeedSolution& v2 = records.parkingCandidates[e];
    if (v2.singular) continue;
    const float s = speedDistance(topo, records, v1.w, v2.w);
    if (park.candidate == 0 || s < park.bestSum) {
      park.candidate = static_cast<std::int16_t>(e);
      park.bestSum = s;
      park.elements = res.modeEngaged[1];
      park.elements[e] = 2;
    }
  }
  // The modes as the analysis took them: those with no speed solution (output stopped,
  // ratio undefined) come after every forward mode in display order, so they take part
  // in no difference that is added.
  float total = park.bestSum;
  const SolverVector* previous = &v1.w;
  for (int i = 1; i <= res.analysedModeCount; ++i) {
    const SolverVector& vi = records.speeds[i].w;
    if (vi[2] > 0.0f && i > 1) total = total + speedDistance(topo, records, vi, *previous);
    previous = &vi;
  }
  park.totalSum = total;
  return park;
}

// The formula text of every mode. One text buffer serves all modes, as the formatter
// leaves it alone for a mode without terms.
void keepExpressionTexts(ModeWork& work, const ModeList& list, const KeptList& kept, std::int16_t count) {
  AnalysisResults& results = work.results;
  results.longestExpression = 0;
  RatioExpressionText text{};
  for (std::int16_t i = 1; i <= count; ++i) {
    expressionOf(work.expression, kept[i], work.topo, list[i]);
    writeExpressionText(text, work.expression, work.topo);
    auto& bytes = results.records.expressions[i];
    bytes.fill(BLANK);
    for (int c = 1; c <= text.length && c <= static_cast<int>(bytes.size()); ++c)
      bytes[static_cast<std::size_t>(c - 1)] = text.text[c];
    results.expressionLength[i] = text.length;
    if (text.length > results.longestExpression) results.longestExpression = text.length;
  }
}

}  // namespace

std::string_view noMarkedModesMessage() { return "Не выделено ни одного режима работы"_cp; }

std::string_view analysisStopMessage(AnalysisOutcome outcome) {
  switch (outcome) {
    case AnalysisOutcome::StopNoStore:
    case AnalysisOutcome::StopNoReportBlock:
    case AnalysisOutcome::StopReportStore: return " w5_1";
    case AnalysisOutcome::StopStoreRelease: return "w5.";
    default: return {};
  }
}

AnalysisOutcome analyseModes(const AnalysisInputs& in, platform::ExtendedMemory& xms,
                             AnalysisResults& results, ResultReportStore& report) {
  const SchemeTopology& topo = in.topology;
  ModeList list{};
  KeptList kept{};
  const std::int16_t count = gatherMarkedVariants(in, list, kept);
  if (count == 0) return AnalysisOutcome::NoMarkedModes;

  AnalysisStore store;
  int error = 0;
  xms.allocate(AnalysisStore::SIZE_KB, store.handle, error);
  if (error != 0 || store.handle == 0) return AnalysisOutcome::StopNoStore;
  report.analysis = store;

  results.analysedModeCount = count;
  for (std::int16_t i = 1; i <= count; ++i) results.modeEngaged[i] = list[i];
  results.records = AnalysisRecords{};
  labelElements(results.records, topo, list, count);
  results.records.engagedLabels.fill(BLANK);

  ModeWork work{topo, results};
  for (std::int16_t i = 1; i <= count; ++i) {
    labelEngaged(results.records, topo, i, list[i]);
    analyseMode(work, i, list[i], kept[i]);
  }
  solveParkingCandidates(work, list[1]);
  results.records.parking = recommendParking(topo, results);
  keepExpressionTexts(work, list, kept, count);

  switch (buildResultReport(in.entry, topo, results, xms, report, in.reportLines)) {
    case ReportOutcome::Done: return AnalysisOutcome::Done;
    case ReportOutcome::StopNoReportBlock: return AnalysisOutcome::StopNoReportBlock;
    case ReportOutcome::StopReportStore: return AnalysisOutcome::StopReportStore;
    case ReportOutcome::StopStoreRelease: return AnalysisOutcome::StopStoreRelease;
  }
  return AnalysisOutcome::Done;
}

}  // namespace analysis
