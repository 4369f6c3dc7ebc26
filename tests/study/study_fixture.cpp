// Schemes and the batch-style study for the tests.
#include "study_fixture.h"

#include "analysis/ratio_expression.h"
#include "common/cp866.h"

namespace study_test {

Scheme makeScheme(const std::vector<Slot>& slots) {
  Scheme s;
  auto& e = s.entry;
  for (int i = 1; i <= MAX_SLOTS; ++i) {
    e.gridFirstLink[i] = e.gridSecondLink[i] = e.gridCarrier[i] = e.gridClutch[i] = BLANK;
  }
  for (const Slot& slot : slots) {
    e.gridFirstLink[slot.slot] = slot.first;
    e.gridSecondLink[slot.slot] = slot.second;
    e.gridCarrier[slot.slot] = slot.carrier;
    e.gridClutch[slot.slot] = slot.clutch;
    e.parameterK[slot.slot] = slot.k;
    e.efficiency[slot.slot] = slot.efficiency;
  }
  buildTopology(e, s.topology);
  handOverToStudy(e, s.topology);
  s.topology.mechanismNamesCopy = e.mechanismNames;
  return s;
}

Scheme makeScheme(std::initializer_list<Slot> slots) { return makeScheme(std::vector<Slot>(slots)); }

Scheme simpsonThreeSpeed() {
  // Common sun s; front ring a driven by clutch 1, front carrier = output = rear ring;
  // rear carrier b held for first and reverse; clutch 2 drives the sun.
  return makeScheme({planetary(1, 's', 'a', 'X', -2.0f), planetary(2, 's', 'X', 'b', -2.0f),
                     clutch(3, 'O', 'a', '1'), clutch(4, 'O', 's', '2')});
}

Scheme ravigneauxFourSpeed() {
  // Large sun b on the long pinions (k < 0), small sun s on the short ones (double
  // pinion, k > 0), common carrier c and ring X; clutches to s, b and c.
  return makeScheme({planetary(1, 'b', 'X', 'c', -2.0f, 0.97f), planetary(2, 's', 'X', 'c', 2.6f, 0.96f),
                     clutch(3, 'O', 's', '1'), clutch(4, 'O', 'b', '2'), clutch(5, 'O', 'c', '3')});
}

Scheme lepelletierSixSpeed() {
  // Front simple set: sun h (held), ring = input O, carrier m; Ravigneaux set behind it
  // with clutches A (m to s), B (m to b), E (O to c); brakes C (b) and D (c).
  return makeScheme({planetary(1, 'h', 'O', 'm', -1.8f), planetary(2, 'b', 'X', 'c', -2.1f),
                     planetary(3, 's', 'X', 'c', 2.7f, 0.96f), clutch(4, 'm', 's', '1'),
                     clutch(5, 'm', 'b', '2'), clutch(6, 'O', 'c', '3')});
}

Scheme fourSetEightSpeed() {
  return makeScheme({planetary(1, 'a', 'b', 'O', -2.0f), planetary(2, 'a', 'X', 'd', -1.8f),
                     planetary(3, 'e', 'd', 'X', -2.2f), planetary(4, 'e', 'f', 'g', 1.9f, 0.96f),
                     clutch(5, 'O', 'e', '1'), clutch(6, 'O', 'f', '2'), clutch(7, 'g', 'X', '3')});
}

Scheme fiveDofChain() {
  return makeScheme({planetary(1, 'O', 'a', 'b', -2.0f), planetary(2, 'b', 'c', 'd', -2.5f),
                     planetary(3, 'd', 'e', 'X', 2.0f, 0.96f), clutch(4, 'a', 'f', '1'),
                     clutch(5, 'c', 'O', '2')});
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
  s.raw = reportLines(s.xms, s.report);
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
