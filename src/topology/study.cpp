// A candidate built as a scheme and studied: the analysis of its gears as modes, the
// open elements' speeds from the same solver, and the planar layout verdict.
#include "topology/study.h"

#include <algorithm>
#include <cmath>

#include "analysis/mode_analysis.h"
#include "analysis/mode_table.h"
#include "analysis/result_report.h"
#include "analysis/solver.h"
#include "common/cp866.h"
#include "planarity/planarity.h"
#include "platform/platform.h"
#include "scheme/check_scheme.h"

namespace topology {

using namespace analysis;
using namespace scheme;
using namespace planarity;
using namespace analysis;

char linkLetter(int l) { return l == 0 ? InputLink : l == 1 ? OutputLink : static_cast<char>('a' + l - 2); }
char clutchLetter(int i) { return static_cast<char>('1' + i); }

std::string elementName(const Candidate& c, int i) {
  const ShiftElement& e = c.elements[i];
  if (e.brake()) return std::string(1, linkLetter(e.a));
  int clutch = 0;
  for (int j = 0; j < i; ++j) clutch += !c.elements[j].brake();
  return std::string("C") + clutchLetter(clutch);
}

bool buildCandidateScheme(const Candidate& c, const std::string& title, SchemeEntry& entry,
                          SchemeTopology& topology, std::string& elements) {
  entry = initialSchemeEntry();
  topology = initialSchemeTopology();
  const std::string name = cp866::fromUtf8Lossy(title);
  for (int i = 1; i <= TITLE_LENGTH; ++i)
    entry.title[i] = i <= static_cast<int>(name.size()) ? name[i - 1] : BLANK;
  int slot = 1;
  for (std::size_t j = 0; j < c.sets.size(); ++j, ++slot) {
    entry.gridFirstLink[slot] = linkLetter(c.sets[j][0]);
    entry.gridSecondLink[slot] = linkLetter(c.sets[j][1]);
    entry.gridCarrier[slot] = linkLetter(c.sets[j][2]);
    entry.gridClutch[slot] = BLANK;
    entry.parameterK[slot] = static_cast<float>(c.k[j]);
    entry.efficiency[slot] = DEFAULT_EFFICIENCY_NEGATIVE_K;
  }
  elements.clear();
  int clutch = 0;
  for (std::size_t i = 0; i < c.elements.size(); ++i) {
    const ShiftElement& e = c.elements[i];
    if (!elements.empty()) elements += ' ';
    elements += elementName(c, static_cast<int>(i));
    if (e.brake()) continue;
    if (slot > MAX_SLOTS) return false;
    entry.gridFirstLink[slot] = BLANK;
    entry.gridCarrier[slot] = linkLetter(e.a);
    entry.gridSecondLink[slot] = linkLetter(e.b);
    entry.gridClutch[slot] = clutchLetter(clutch++);
    entry.parameterK[slot] = 1.0f;
    entry.efficiency[slot] = 1.0f;
    ++slot;
  }
  for (; slot <= MAX_SLOTS; ++slot) {
    entry.gridFirstLink[slot] = entry.gridSecondLink[slot] = entry.gridCarrier[slot] = BLANK;
    entry.gridClutch[slot] = BLANK;
  }
  if (evaluateScheme(entry, topology).faultCode != SCHEME_OK) return false;
  for (int s = 1; s <= MAX_SLOTS; ++s) topology.mechanismNamesCopy[s] = entry.mechanismNames[s];
  handOverToStudy(entry, topology);
  return true;
}

namespace {

// The scheme's element number of candidate element i.
std::int16_t schemeElement(const SchemeTopology& topology, const Candidate& c, int i) {
  const std::string name = elementName(c, i);
  return findElement(topology, name.back());
}

int planarVerdict(SchemeTopology& topology, const std::string& letters) {
  platform::ExtendedMemory xms(PLANARITY_MAIN_BLOCK_KB + PLANARITY_SPARE_BLOCK_KB, true);
  LayoutStore store;
  if (reserveLayoutStore(xms, store) != 0) return -1;
  std::string compact;
  for (char ch : letters)
    if (ch != ' ' && ch != 'C') compact += ch;
  const PlanarityResult result = analysePlanarity(topology, compact, store);
  switch (result.verdict) {
    case PlanarityVerdict::Coaxial: return 1;
    case PlanarityVerdict::NonCoaxial:
    case PlanarityVerdict::NonPlanar: return 0;
    default: return -1;
  }
}

}  // namespace

bool studyCandidate(const Target& target, Candidate& c) {
  SchemeEntry entry;
  SchemeTopology topology;
  std::string letters;
  if (!buildCandidateScheme(c, "", entry, topology, letters)) return false;
  const int e = target.engaged;
  ModeTable table;
  emptyModeTable(table);
  std::vector<EngagedSet> sets;
  for (const Gear& g : c.gears) {
    EngagedSet engaged{};
    for (int i = 0; i < e; ++i) engaged[i + 1] = schemeElement(topology, c, g.engaged[i]);
    for (int i = 2; i <= e; ++i)  // ascending, as the mode table keeps them
      for (int j = i; j > 1 && engaged[j] < engaged[j - 1]; --j) std::swap(engaged[j], engaged[j - 1]);
    RatioExpressionTable expression{};
    const ModeJudgement judgement = judgeElementSet(topology, expression, engaged, e, false);
    if (judgement.verdict != ModeVerdict::Ratio || ratioUndefined(judgement.ratio)) return false;
    recordMode(table, judgement.ratio, engaged, e);
    sets.push_back(engaged);
  }
  const SortedOrder order = displayOrder(table);
  ModeMarks marks{};
  markEveryVariant(table, order, marks);
  platform::ExtendedMemory xms(256, true);
  AnalysisResults results{};
  ResultReportStore report{};
  const AnalysisInputs inputs{entry, topology, table, order, marks};
  if (analyseModes(inputs, xms, results, report) != AnalysisOutcome::Done) return false;
  releaseResultReport(xms, report);

  Metrics& m = c.metrics;
  m.maxError = 0;
  m.minEfficiency = INFINITY;
  m.maxElementSpeed = m.maxPlanetSpeed = m.maxElementTorque = 0;
  const int forward = static_cast<int>(target.forward.size());
  for (std::size_t g = 0; g < c.gears.size(); ++g) {
    int analysed = 0;
    for (int i = 1; i <= results.analysedModeCount && !analysed; ++i) {
      bool same = true;
      for (int p = 1; p <= e; ++p) same &= results.modeEngaged[i][p] == sets[g][p];
      if (same) analysed = i;
    }
    if (!analysed) return false;
    Gear& gear = c.gears[g];
    gear.ratio = results.modeRatio[analysed];
    m.maxError = std::max(m.maxError, std::abs(gear.ratio / gear.target - 1));
    if (static_cast<int>(g) < forward) m.minEfficiency = std::min<double>(m.minEfficiency, results.modeEfficiency[analysed]);
    for (int p = 1; p <= e; ++p)
      m.maxElementTorque = std::max<double>(m.maxElementTorque, std::abs(results.supportTorque[analysed][p]));
    for (int j = 1; j <= topology.planetaryCount; ++j)
      if (results.planetSpeed[analysed][j] != NO_PLANET_SPEED)
        m.maxPlanetSpeed = std::max<double>(m.maxPlanetSpeed, std::abs(results.planetSpeed[analysed][j]));
    // The slip of every open element, from the same solver the analysis uses.
    SolverMatrix a{};
    SolverVector b{};
    if (solveModeSpeeds(topology.elementCount, 1, topology.mechanismElements, topology.mechanismCount, e,
                        sets[g], topology.mechanismK, a, b) == 0)
      for (std::size_t i = 0; i < c.elements.size(); ++i) {
        const std::int16_t element = schemeElement(topology, c, static_cast<int>(i));
        bool engaged = false;
        for (int p = 1; p <= e; ++p) engaged |= sets[g][p] == element;
        if (!engaged) m.maxElementSpeed = std::max<double>(m.maxElementSpeed, std::abs(b[element]));
      }
  }
  if (forward == 0) m.minEfficiency = 0;
  if (!(m.maxError <= target.tolerance)) return false;
  m.kOffCentre = 0;
  const double mid = (target.kMin + target.kMax) / 2, half = (target.kMax - target.kMin) / 2;
  for (double k : c.k) m.kOffCentre = std::max(m.kOffCentre, std::abs(k - mid) / half);
  m.planar = planarVerdict(topology, letters);
  return true;
}

}  // namespace topology
