// The planarity analysis on the hardest schemes found: many pass-through variants,
// elements shared by four or five mechanisms, the most layouts. Each must be answered
// well within a second on one core.
#include <benchmark/benchmark.h>

#include "planarity_fixtures.h"

using namespace planarity;

using namespace scheme;

using planarity_test::Blocks;
using test_support::topologyOf;

namespace {

void analyse(benchmark::State& state, const std::vector<test_support::GridSlot>& columns) {
  SchemeTopology topology = topologyOf(columns);
  std::string letters;
  for (int e = 3; e <= topology.elementCount; ++e) letters += topology.elementLetters[e];
  Blocks blocks;
  PlanarityResult result;
  SearchStatistics stats;
  for (auto _ : state) {
    result = analysePlanarity(topology, letters, blocks.store);
    benchmark::DoNotOptimize(result.count);
  }
  PlanarityWork work;
  SchemeTopology probe = topology;
  preparePlanarity(probe, letters, work);
  searchPlanarLayouts(work, blocks.store, {}, &stats);
  state.counters["layouts"] = result.layoutCount;
  state.counters["solutions"] = result.count;
  state.counters["combinations"] = stats.combinations;
  state.counters["rotations"] = stats.rotationChoices;
}

// Six mechanisms, three degrees of freedom, f in five of them: the most layouts a
// random search over the admitted schemes met (87, over 8 variant combinations).
void BM_SixMechanismsMostLayouts(benchmark::State& s) {
  analyse(s, {"egb.", "fXa.", "Ofc.", "fba.", "dfO.", "ecf."});
}
// Six mechanisms with the most variant combinations met (36).
void BM_SixMechanismsMostCombinations(benchmark::State& s) {
  analyse(s, {"cgd.", "fea.", "bdX.", "fgc.", "gfa.", "XOc."});
}
// O in all five mechanisms: its rotation has up to seven places with pass-throughs.
void BM_FiveMechanismsOInAll(benchmark::State& s) {
  analyse(s, {"Oab.", "Obc.", "Ocd.", "Ode.", "OeX."});
}
// A ring of six with chords.
void BM_SixMechanismRing(benchmark::State& s) {
  analyse(s, {"abO.", "bcX.", "cda.", "deb.", "efc.", "fah."});
}
void BM_SimpsonGearSet(benchmark::State& s) { analyse(s, {"sOX.", "sXc."}); }
// Lepelletier-like six-speed: a front row into a Ravigneaux set through three clutches.
void BM_LepelletierSixSpeed(benchmark::State& s) {
  analyse(s, {"sOd.", "aXc.", "bXc.", ".bd1", ".ad2", ".cO3"});
}

}  // namespace

BENCHMARK(BM_SixMechanismsMostLayouts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixMechanismsMostCombinations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveMechanismsOInAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SixMechanismRing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpsonGearSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LepelletierSixSpeed)->Unit(benchmark::kMillisecond);
