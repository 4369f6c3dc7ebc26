// The solver at its full size (13 unknowns) and the ratio expression of a mode that
// needs all 25 terms.
#include <benchmark/benchmark.h>

#include "analysis/ratio_expression.h"
#include "analysis/solver.h"
#include "common/sequences.h"
#include "scheme/scheme_model.h"
#include "support/scheme_fixture.h"

using namespace scheme;
using namespace analysis;

using namespace test_support;

namespace {

// Four rows in a chain and four clutches: 9 links, 4 clutch elements, 13 unknowns.
SchemeTopology thirteenElements() {
  return topologyOf({{"Oab.", -2.0f},
                     {"bcX.", -2.4f},
                     {"cde.", 2.2f},
                     {"efg.", -3.1f},
                     {".Og1", 0.0f},
                     {".aX2", 0.0f},
                     {".df3", 0.0f},
                     {".Oc4", 0.0f}});
}

// The first set of four engaged elements (neither O nor X) whose speed system solves.
OneBased<std::int16_t, 4> determinedMode(const SchemeTopology& t) {
  OneBased<std::int16_t, 4> c{};
  for (int i = 1; i <= 4; ++i) c[i] = static_cast<std::int16_t>(i);
  SolverMatrix a{};
  SolverVector b{};
  std::int16_t done = 0;
  do {
    OneBased<std::int16_t, 4> engaged{};
    for (int i = 1; i <= 4; ++i) engaged[i] = static_cast<std::int16_t>(c[i] + 2);
    if (solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount, 4, engaged,
                        t.mechanismK, a, b) == 0)
      return engaged;
    nextCombination(static_cast<std::int16_t>(t.elementCount - 2), 4, c, done);
  } while (!done);
  return c;
}

void BM_SolveModeSpeeds13(benchmark::State& state) {
  const SchemeTopology t = thirteenElements();
  const OneBased<std::int16_t, 4> engaged = determinedMode(t);
  SolverMatrix a{};
  SolverVector b{};
  for (auto _ : state) {
    std::int16_t singular = solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount,
                                            t.engagedPerMode, engaged, t.mechanismK, a, b);
    benchmark::DoNotOptimize(singular);
    benchmark::DoNotOptimize(b);
  }
  if (solveModeSpeeds(t.elementCount, 1, t.mechanismElements, t.mechanismCount, t.engagedPerMode,
                      engaged, t.mechanismK, a, b) != 0)
    state.SkipWithError("the 13-unknown mode is singular");
  state.counters["unknowns"] = t.elementCount;
}
BENCHMARK(BM_SolveModeSpeeds13);

void BM_SolveModeTorques13(benchmark::State& state) {
  const SchemeTopology t = thirteenElements();
  const OneBased<std::int16_t, 4> engaged = determinedMode(t);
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

// A mode of this scheme with X engaged needs all 25 terms of a ratio expression.
SchemeTopology twentyFiveTerms() {
  return topologyOf({{".dO2", 1.0f},
                     {"bdc.", -2.0f},
                     {"dOb.", -2.5f},
                     {"bac.", 1.75f},
                     {"acX.", -3.0f}});
}

void BM_BuildRatioExpression25Terms(benchmark::State& state) {
  const SchemeTopology t = twentyFiveTerms();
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
  const SchemeTopology t = twentyFiveTerms();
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
