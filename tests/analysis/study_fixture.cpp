// Schemes and the batch-style study for the tests.
#include "study_fixture.h"

#include "analysis/ratio_expression.h"
#include "common/cp866.h"

using namespace scheme;
using namespace analysis;

namespace study_test {

Scheme simpsonThreeSpeed() {
  // Common sun s; front ring a driven by clutch 1, front carrier = output = rear ring;
  // rear carrier b held for first and reverse; clutch 2 drives the sun.
  return schemeOf({"saX.", "sXb.", ".aO1", ".sO2"});
}

Scheme ravigneauxFourSpeed() {
  // Large sun b on the long pinions (k < 0), small sun s on the short ones (double
  // pinion, k > 0), common carrier c and ring X; clutches to s, b and c.
  return schemeOf({"bXc.", {"sXc.", 2.6f, 0.96f}, ".sO1", ".bO2", ".cO3"});
}

Scheme lepelletierSixSpeed() {
  // Front simple set: sun h (held), ring = input O, carrier m; Ravigneaux set behind it
  // with clutches A (m to s), B (m to b), E (O to c); brakes C (b) and D (c).
  return schemeOf({{"hOm.", -1.8f}, {"bXc.", -2.1f}, {"sXc.", 2.7f, 0.96f}, ".sm1", ".bm2", ".cO3"});
}

Scheme fourSetEightSpeed() {
  return schemeOf({"abO.", {"aXd.", -1.8f}, {"edX.", -2.2f}, {"efg.", 1.9f, 0.96f}, ".eO1", ".fO2", ".Xg3"});
}

Scheme fiveDofChain() {
  return schemeOf({"Oab.", {"bcd.", -2.5f}, {"deX.", 2.0f, 0.96f}, ".fa1", ".Oc2"});
}

Scheme tenSpeedFourSets() {
  // Common sun a of the first two sets; the first set's ring b and the second set's
  // carrier the input; the fourth set's ring is the first set's carrier c, its carrier
  // the output.
  return schemeOf({{"abc.", -2.0f}, {"adO.", -1.6f}, {"def.", -3.7f}, {"gcX.", -2.0f}, ".eO1", ".Xf2", ".gd3",
                   ".ec4"});
}

void enumerateAll(Study& s, const std::string& cp866Letters) {
  const auto& topo = s.scheme.topology;
  const ElementList list =
      parseElementList(topo, cp866Letters.empty() ? defaultElementListText(topo) : cp866Letters);
  emptyModeTable(s.table);
  RatioExpressionTable expression{};
  if (list.fault == ElementListFault::None)
    enumerateModes(s.table, topo, expression, list.count, list.elements);
}

void markAll(Study& s) {
  s.sortedOrder = displayOrder(s.table);
  s.marked = markEveryVariant(s.table, s.sortedOrder, s.marks);
}

void analyse(Study& s) {
  const AnalysisInputs in{s.scheme.entry, s.scheme.topology, s.table, s.sortedOrder, s.marks};
  s.outcome = analyseModes(in, s.xms, s.results, s.report);
  const auto lines = reportLines(s.xms, s.report);
  EXPECT_TRUE(lines.has_value());
  s.raw = lines.value_or(std::vector<std::string>{});
  s.lines.clear();
  for (const auto& l : s.raw) s.lines.push_back(trimmed(l));
}

Study studyOf(const Scheme& scheme, const std::string& cp866Letters) {
  Study s;
  s.scheme = scheme;
  enumerateAll(s, cp866Letters);
  markAll(s);
  analyse(s);
  return s;
}

Study studyOfSets(const Scheme& scheme, const std::vector<std::vector<char>>& sets) {
  Study s;
  s.scheme = scheme;
  emptyModeTable(s.table);
  RatioExpressionTable expression{};
  for (const auto& letters : sets) {
    EngagedSet e{};
    int p = 0;
    for (char c : letters) e[++p] = scheme.element(c);
    const ModeJudgement j = judgeElementSet(scheme.topology, expression, e, static_cast<std::int16_t>(p), true);
    recordMode(s.table, j.ratio, e, static_cast<std::int16_t>(p));
  }
  markAll(s);
  analyse(s);
  return s;
}

std::string trimmed(const std::string& cp866Line) {
  std::string s = cp866::toUtf8(cp866Line);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace study_test
