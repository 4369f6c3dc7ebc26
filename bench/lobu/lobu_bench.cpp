// Search times of lobu: the control example, wide searches that find their ten variants
// early, and wide searches that find none, where every candidate the bounds leave must be
// tried. The "Plain" runs switch the bounds off: the search as it was before them, for
// comparison on the same data. The last ones are the data sets that pass every check of
// the dialogue and searched for a minute and more: a contact ratio beyond what the rack
// allows, and high teeth on a large module count.
#include <benchmark/benchmark.h>

#include "lobu/report.h"
#include "lobu/search.h"

namespace {

void runSearch(benchmark::State& state, lobu::DesignData base, bool bounded = true) {
  lobu::SearchOptions options;
  options.bounded = bounded;
  for (auto _ : state) {
    lobu::DesignData d = base;
    bool flag = false;
    lobu::SearchOutcome o = lobu::searchToothNumbers(d, flag, options);
    benchmark::DoNotOptimize(o);
  }
}

lobu::DesignData wide(float df2max, float delta, float emin = 1.2f, float delk = 0.1f) {
  lobu::DesignData d = lobu::controlExample();
  d.DF2MAX = df2max;
  d.DELTA = delta;
  d.EMIN = emin;
  d.DELK = delk;
  return d;
}

void BM_ControlExample(benchmark::State& state) { runSearch(state, lobu::controlExample()); }

void BM_WideSearch(benchmark::State& state) {
  runSearch(state, wide(static_cast<float>(state.range(0)), 30.0f, 1.2f, 0.5f));
}

// No planet spacing can reach DELTA: the bound leaves no planet to try.
void BM_UnreachableSpacing(benchmark::State& state) {
  runSearch(state, wide(static_cast<float>(state.range(0)), 1.0e6f));
}
void BM_UnreachableSpacingPlain(benchmark::State& state) {
  runSearch(state, wide(static_cast<float>(state.range(0)), 1.0e6f), false);
}

// A spacing just out of reach for most planets.
void BM_LargeSpacing(benchmark::State& state) {
  const float df2max = static_cast<float>(state.range(0));
  runSearch(state, wide(df2max, df2max / 2));
}
void BM_LargeSpacingPlain(benchmark::State& state) {
  const float df2max = static_cast<float>(state.range(0));
  runSearch(state, wide(df2max, df2max / 2), false);
}

// A contact ratio no gear pair reaches: every shift of every pair is tried.
void BM_UnreachableContactRatio(benchmark::State& state) {
  runSearch(state, wide(static_cast<float>(state.range(0)), 30.0f, 2.5f));
}
void BM_UnreachableContactRatioPlain(benchmark::State& state) {
  runSearch(state, wide(static_cast<float>(state.range(0)), 30.0f, 2.5f), false);
}

// M 1, K -1.7, DELK 0.5, EMIN 3: above the 1.98 that the standard rack can give.
void BM_ContactRatioBeyondTheRack(benchmark::State& state) {
  lobu::DesignData d = wide(static_cast<float>(state.range(0)), 30.0f, 3.0f, 0.5f);
  d.M = 1.0f;
  d.K = -1.7f;
  runSearch(state, d);
}

// M 1, K -1.93, DELK 0.5, DF2MAX 3000 with the rack 20, 2, 0.25: no variant; the contact
// ratio bound (3.96) lies above EMIN. The ring mesh leaves each pair only low shifts,
// where the tall teeth of the sun come to a point, so the planets are set aside untried.
void BM_HighTeeth(benchmark::State& state) {
  lobu::DesignData d = wide(static_cast<float>(state.range(0)), 30.0f, 1.2f, 0.5f);
  d.M = 1.0f;
  d.HA = 2.0f;
  runSearch(state, d);
}

void BM_ReportOfTenVariants(benchmark::State& state) {
  lobu::DesignData d = lobu::controlExample();
  bool flag = false;
  lobu::SearchOutcome o = lobu::searchToothNumbers(d, flag);
  for (auto _ : state) benchmark::DoNotOptimize(lobu::reportForFile(d, o.table));
}

}  // namespace

BENCHMARK(BM_ControlExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WideSearch)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnreachableSpacing)->Arg(2000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnreachableSpacingPlain)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSpacing)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSpacingPlain)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnreachableContactRatio)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnreachableContactRatioPlain)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactRatioBeyondTheRack)->Arg(1000)->Arg(2000)->Arg(3000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighTeeth)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportOfTenVariants)->Unit(benchmark::kMicrosecond);
