// The analysis of the marked modes, from the marks to the filled AnalysisStore.
//
// Each mode is solved twice: the speeds with the input turning at 1, the torques with a
// unit torque on the input and the output torque unknown (that unknown is the ideal
// ratio). The efficiency comes from the ratio expression evaluated with every k moved by
// the mechanism's efficiency in the direction of the power flow through it; the power
// direction is read off the speed and torque solutions of the same mode.
#include "analysis/mode_analysis.h"

#include <array>
#include <cmath>
#include <cstring>

#include "analysis/ratio_expression.h"
#include "analysis/result_report.h"
#include "analysis/solver.h"
#include "common/cp866.h"
#include "platform/platform.h"

using namespace cp866::literals;

namespace {

using Record = std::array<float, MAX_UNKNOWNS>;  // one speed or torque record

enum ModeStatus : int { ORDINARY = 1, OUTPUT_CANNOT_TURN = -1, OUTPUT_ENGAGED = -2 };

void storeRecord(platform::ExtendedMemory& xms, std::uint16_t handle, std::uint32_t offset,
                 const SolverVector& values) {
  Record r{};
  for (int e = 1; e <= MAX_UNKNOWNS; ++e) r[static_cast<std::size_t>(e - 1)] = values[e];
  int error = 0;
  xms.store(r.data(), handle, offset, AnalysisStore::RECORD_BYTES, error);
}

char labelKind(const SchemeTopology& topology, std::int16_t element, bool braked) {
  if (element > topology.linkCount) return 'C';
  return braked ? 'T' : '*';
}

}  // namespace

std::string_view noMarkedModesMessage() { return "Не выделено ни одного режима работы"_cp; }

std::string_view analysisStopMessage(AnalysisOutcome outcome) {
  switch (outcome) {
    case AnalysisOutcome::StopNoStore:
    case AnalysisOutcome::StopNoReportBlock: return " w5_1";
    case AnalysisOutcome::StopStoreRelease: return "w5.";
    default: return {};
  }
}

AnalysisOutcome analyseModes(const AnalysisInputs& in, platform::ExtendedMemory& xms,
                             AnalysisResults& results, ResultReportStore& report) {
  const SchemeTopology& topo = in.topology;
  const std::int16_t n = topo.engagedPerMode;
  const std::int16_t mc = topo.mechanismCount;
  const std::int16_t elements = topo.elementCount;

  // The analysis list: marked variants in display order. It is gathered aside so that an
  // empty selection leaves the last results as they were.
  std::int16_t count = 0;
  OneBased<EngagedSet, MAX_ANALYSED_MODES> list{};
  for (std::int16_t i = 1; i <= in.table.ratioCount; ++i)
    for (std::int16_t v = 1; v <= MAX_VARIANTS; ++v) {
      const std::int16_t mark = in.modeMarks[i][v];
      if (mark == 0 || count >= MAX_ANALYSED_MODES) continue;
      ++count;
      for (std::int16_t e = 1; e <= n; ++e)
        list[count][e] = in.table.variantElements[in.sortedOrder[i]][mark][e];
    }
  if (count == 0) return AnalysisOutcome::NoMarkedModes;

  AnalysisStore store;
  int error = 0;
  xms.allocate(AnalysisStore::SIZE_KB, store.handle, error);
  if (error != 0 || store.handle == 0) return AnalysisOutcome::StopNoStore;
  report.analysis = store;

  results.analysedModeCount = count;
  for (std::int16_t i = 1; i <= count; ++i) results.modeEngaged[i] = list[i];

  // Element labels: a link braked in some mode of the list is "T", one never braked "*".
  std::array<char, 2 * AnalysisStore::ELEMENT_LABEL_PLACES> elementLabels{};
  elementLabels.fill(BLANK);
  for (std::int16_t j = 1; j <= elements && j <= AnalysisStore::ELEMENT_LABEL_PLACES; ++j) {
    bool braked = false;
    for (std::int16_t i = 1; i <= count; ++i)
      for (std::int16_t e = 1; e <= n; ++e) braked = braked || list[i][e] == j;
    elementLabels[static_cast<std::size_t>(2 * (j - 1))] = labelKind(topo, j, braked);
    elementLabels[static_cast<std::size_t>(2 * (j - 1) + 1)] = topo.elementLetters[j];
  }
  std::array<char, 8 * MAX_ANALYSED_MODES> engagedLabels{};
  engagedLabels.fill(BLANK);

  RatioExpressionTable expression{};
  SolverMatrix a{};
  SolverVector b{};
  const OneBasedView<const float> k(topo.mechanismK);

  for (std::int16_t i = 1; i <= count; ++i) {
    const EngagedSet& engaged = list[i];
    for (std::int16_t e = 1; e <= n; ++e) {
      const std::int16_t el = engaged[e];
      const std::size_t at = static_cast<std::size_t>(8 * (i - 1) + 2 * (e - 1));
      engagedLabels[at] = el > topo.linkCount ? 'C' : 'T';
      engagedLabels[at + 1] = topo.elementLetters[el];
    }

    int status = ORDINARY;
    SolverVector torque{};
    std::int16_t t1 = 0, t2 = 0;
    for (std::int16_t e = 1; e <= n; ++e)
      if (engaged[e] == 2 && status == ORDINARY) {
        status = OUTPUT_ENGAGED;
        torque[mc + e] = 1.0f;  // the brake on X carries the whole unit load
      }
    if (status == ORDINARY) {
      buildRatioExpression(expression, topo, OneBasedView<const std::int16_t>(engaged), n, 1, 2);
      t1 = expression.t1;
      t2 = expression.t2;
      if (t2 == 0) status = OUTPUT_CANNOT_TURN;
    }
    if (status == ORDINARY) {
      results.modeRatio[i] = evaluateRatioExpression(expression, mc, k, t1, t2);
      if (ratioUndefined(results.modeRatio[i])) {
        // Nothing more is computed; the report shows the mode's other cells blank.
        results.modeEfficiency[i] = 0.0f;
        results.supportTorque[i].fill(0.0f);
        results.planetSpeed[i].fill(NO_PLANET_SPEED);
        continue;
      }
    }

    solveModeSpeeds(elements, 1, topo.mechanismElements, mc, n, engaged, k, a, b);
    OneBased<float, 3 * MAX_SLOTS> w{};
    for (std::int16_t p = 1; p <= mc; ++p)
      for (int j = 1; j <= 3; ++j) w[3 * (p - 1) + j] = b[topo.mechanismElements[p][j]];
    storeRecord(xms, store.handle, AnalysisStore::speedOffset(i), b);

    if (status != ORDINARY) {
      results.modeRatio[i] = 0.0f;
      results.modeEfficiency[i] = 0.0f;
      if (status == OUTPUT_CANNOT_TURN) {
        std::int16_t direction = -1;
        solveModeTorques(elements, 1, 2, topo.mechanismElements, mc, n, engaged, k, a, b, direction);
        torque = b;
      }
    } else {
      std::int16_t direction = 1;
      solveModeTorques(elements, 1, 2, topo.mechanismElements, mc, n, engaged, k, a, b, direction);
      torque = b;
      const float u = torque[elements];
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
      results.modeEfficiency[i] = 0.0f;
      if (u != 0.0f)
        results.modeEfficiency[i] =
            evaluateRatioExpression(expression, mc, OneBasedView<const float>(kModified), t1, t2) / u;
    }

    storeRecord(xms, store.handle, AnalysisStore::torqueOffset(i), torque);
    results.supportTorque[i].fill(0.0f);
    for (std::int16_t e = 1; e <= n; ++e) results.supportTorque[i][e] = torque[mc + e];

    results.planetSpeed[i].fill(NO_PLANET_SPEED);
    for (std::int16_t j = 1; j <= topo.planetaryCount; ++j) {
      const std::int16_t p = topo.planetaryMechanisms[j];
      const float c = 1.0f - std::fabs(topo.mechanismK[p]);
      if (c != 0.0f)
        results.planetSpeed[i][j] = 2.0f * (w[3 * (p - 1) + 1] - w[3 * (p - 1) + 3]) / c;
    }
  }

  xms.store(engagedLabels.data(), store.handle, AnalysisStore::ENGAGED_LABELS,
            static_cast<std::uint32_t>(engagedLabels.size()), error);
  xms.store(elementLabels.data(), store.handle, AnalysisStore::ELEMENT_LABELS,
            static_cast<std::uint32_t>(elementLabels.size()), error);

  // One text buffer for all modes, as the formatter leaves it alone for a mode without
  // terms.
  results.longestExpression = 0;
  RatioExpressionText text{};
  for (std::int16_t i = 1; i <= count; ++i) {
    formatRatioExpression(text, expression, topo, OneBasedView<const std::int16_t>(list[i]), n);
    std::array<char, AnalysisStore::EXPRESSION_BYTES> bytes{};
    bytes.fill(BLANK);
    for (int c = 1; c <= text.length && c <= static_cast<int>(bytes.size()); ++c)
      bytes[static_cast<std::size_t>(c - 1)] = text.text[c];
    xms.store(bytes.data(), store.handle, AnalysisStore::expressionOffset(i),
              AnalysisStore::EXPRESSION_BYTES, error);
    results.expressionLength[i] = text.length;
    if (text.length > results.longestExpression) results.longestExpression = text.length;
  }

  switch (buildResultReport(in.entry, topo, results, xms, report)) {
    case ReportOutcome::Done: return AnalysisOutcome::Done;
    case ReportOutcome::StopNoReportBlock: return AnalysisOutcome::StopNoReportBlock;
    case ReportOutcome::StopStoreRelease: return AnalysisOutcome::StopStoreRelease;
  }
  return AnalysisOutcome::Done;
}
