// The solver at its full size (13 unknowns) and the ratio expression of a mode that
// needs all 25 terms.
#include <benchmark/benchmark.h>

#include "analysis/ratio_expression.h"
#include "analysis/solver.h"
#include "scheme/scheme_model.h"

namespace {

struct Slot {
  char first, second, carrier, clutch;
  float k;
};

SchemeTopology topologyOf(std::initializer_list<Slot> slots) {
  SchemeEntry entry = initialSchemeEntry();
  int s = 0;
  for (const Slot& slot : slots) {
    ++s;
    entry.gridFirstLink[s] = slot.first;
    entry.gridSecondLink[s] = slot.second;
    entry.gridCarrier[s] = slot.carrier;
    entry.gridClutch[s] = slot.clutch;
    entry.parameterK[s] = slot.k;
    entry.efficiency[s] = 0.97f;
  }
  for (++s; s <= MAX_SLOTS; ++s)
    entry.gridFirstLink[s] = entry.gridSecondLink[s] = entry.gridCarrier[s] = entry.gridClutch[s] = ' ';
  SchemeTopology topology = initialSchemeTopology();
  buildTopology(entry, topology);
  handOverToStudy(entry, topology);
  topology.mechanismNamesCopy = entry.mechanismNames;
  return topology;
}

// Four rows in a chain and four clutches: 9 links, 4 clutch elements, 13 unknowns.
SchemeTopology thirteenElements() {
  return topologyOf({{'O', 'a', 'b', ' ', -2.0f},
                     {'b', 'c', 'X', ' ', -2.4f},
                     {'c', 'd', 'e', ' ', 2.2f},
                     {'e', 'f', 'g', ' ', -3.1f},
                     {' ', 'O', 'g', '1', 0.0f},
                     {' ', 'a', 'X', '2', 0.0f},
                     {' ', 'd', 'f', '3', 0.0f},
                     {' ', 'O', 'c', '4', 0.0f}});
}

void BM_SolveModeSpeeds13(benchmark::State& state) {
  const SchemeTopology t = thirteenElements();
  OneBased<std::int16_t, 4> engaged{};
  engaged[1] = findElement(t, 'a');
  engaged[2] = findElement(t, 'd');
  engaged[3] = findElement(t, 'e');
  engaged[4] = findElement(t, '4');
  SolverMatrix a{};
  SolverVector b{};
  for (auto _ : state) {
    std::int16_t singular = solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount,
                                            t.engagedPerMode, engaged, t.mechanismK, a, b);
    benchmark::DoNotOptimize(singular);
    benchmark::DoNotOptimize(b);
  }
  state.counters["unknowns"] = t.elementCount;
}
BENCHMARK(BM_SolveModeSpeeds13);

void BM_SolveModeTorques13(benchmark::State& state) {
  const SchemeTopology t = thirteenElements();
  OneBased<std::int16_t, 4> engaged{};
  engaged[1] = findElement(t, 'a');
  engaged[2] = findElement(t, 'd');
  engaged[3] = findElement(t, 'e');
  engaged[4] = findElement(t, '4');
  SolverMatrix a{};
  SolverVector b{};
  for (auto _ : state) {
    std::int16_t direction = 1;
    solveModeTorques(t.elementCount, 1, 2, t.mechanismElements, t.mechanismCount, t.engagedPerMode,
                     engaged, t.mechanismK, a, b, direction);
    benchmark::DoNotOptimize(direction);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_SolveModeTorques13);

void BM_BuildRatioExpression25Terms(benchmark::State& state) {
  const SchemeTopology t = topologyOf({{' ', 'd', 'O', '2', 1.0f},
                                       {'b', 'd', 'c', ' ', -2.0f},
                                       {'d', 'O', 'b', ' ', -2.5f},
                                       {'b', 'a', 'c', ' ', 1.75f},
                                       {'a', 'c', 'X', ' ', -3.0f}});
  OneBased<std::int16_t, 4> engaged{};
  engaged[1] = findElement(t, 'X');
  RatioExpressionTable x;
  for (auto _ : state) {
    buildRatioExpression(x, t, engaged, 1, 1, 2);
    benchmark::DoNotOptimize(x.t2);
  }
  if (x.t2 != 25) state.SkipWithError("the scheme no longer needs 25 terms");
}
BENCHMARK(BM_BuildRatioExpression25Terms);

void BM_FormatRatioExpression25Terms(benchmark::State& state) {
  const SchemeTopology t = topologyOf({{' ', 'd', 'O', '2', 1.0f},
                                       {'b', 'd', 'c', ' ', -2.0f},
                                       {'d', 'O', 'b', ' ', -2.5f},
                                       {'b', 'a', 'c', ' ', 1.75f},
                                       {'a', 'c', 'X', ' ', -3.0f}});
  OneBased<std::int16_t, 4> engaged{};
  engaged[1] = findElement(t, 'X');
  RatioExpressionTable x;
  RatioExpressionText text;
  for (auto _ : state) {
    formatRatioExpression(text, x, t, engaged, 1);
    benchmark::DoNotOptimize(text.length);
    benchmark::DoNotOptimize(evaluateRatioExpression(x, t.mechanismCount, t.mechanismK, x.t1, x.t2));
  }
}
BENCHMARK(BM_FormatRatioExpression25Terms);

}  // namespace
