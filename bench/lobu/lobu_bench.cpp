// Search times of lobu: the control example, a wide search that finds its ten variants
// early, and a wide search that must scan every candidate because none qualifies.
#include <benchmark/benchmark.h>

#include "lobu/report.h"
#include "lobu/search.h"

namespace {

void runSearch(benchmark::State& state, lobu::DesignData base) {
  for (auto _ : state) {
    lobu::DesignData d = base;
    bool flag = false;
    lobu::SearchOutcome o = lobu::searchToothNumbers(d, flag);
    benchmark::DoNotOptimize(o);
  }
}

void BM_ControlExample(benchmark::State& state) { runSearch(state, lobu::controlExample()); }

void BM_WideSearch(benchmark::State& state) {
  lobu::DesignData d = lobu::controlExample();
  d.DELK = 0.5f;
  d.DF2MAX = static_cast<float>(state.range(0));
  runSearch(state, d);
}

// No planet spacing can reach DELTA: every candidate is tried to the end.
void BM_WideSearchWithoutVariants(benchmark::State& state) {
  lobu::DesignData d = lobu::controlExample();
  d.DELK = 0.5f;
  d.DF2MAX = static_cast<float>(state.range(0));
  d.DELTA = 100000.0f;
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
BENCHMARK(BM_WideSearchWithoutVariants)->Arg(370)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportOfTenVariants)->Unit(benchmark::kMicrosecond);
