// The shift-sequence search on the worst case the mode table allows: 25 ratios of 10
// variants, 250 modes of 4 engaged elements out of the 11 that can be engaged (elements 3
// to 13). The sets are taken in lexicographic order and dealt round the rows, so that
// sets one element apart land in neighbouring rows and nearly every row leads on to the
// next: the longest chains run through 23 of the 25 rows (4352 of them), the most work
// per mode and length that a K-best list can be given.
#include <benchmark/benchmark.h>

#include "analysis/mode_table.h"
#include "analysis/shift_sequences.h"

using namespace scheme;
using namespace analysis;

namespace {

ModeTable worstCaseTable() {
  ModeTable t{};
  t.ratioCount = MAX_RATIOS;
  for (int r = 1; r <= MAX_RATIOS; ++r) t.ratios[r] = static_cast<float>(MAX_RATIOS + 1 - r) * 0.37f;
  int mode = 0;
  for (int a = 3; a <= 13 && mode < MAX_RATIOS * MAX_VARIANTS; ++a)
    for (int b = a + 1; b <= 13 && mode < MAX_RATIOS * MAX_VARIANTS; ++b)
      for (int c = b + 1; c <= 13 && mode < MAX_RATIOS * MAX_VARIANTS; ++c)
        for (int d = c + 1; d <= 13 && mode < MAX_RATIOS * MAX_VARIANTS; ++d, ++mode) {
          const int row = mode % MAX_RATIOS + 1;
          const int v = ++t.variantCounts[row];
          t.variantElements[row][v] = EngagedSet{{static_cast<std::int16_t>(a), static_cast<std::int16_t>(b),
                                                  static_cast<std::int16_t>(c), static_cast<std::int16_t>(d)}};
        }
  return t;
}

void BM_ShiftSequencesWorstCase(benchmark::State& state) {
  const ModeTable table = worstCaseTable();
  const int top = static_cast<int>(state.range(0));
  SequenceSearch search;
  for (auto _ : state) {
    search = findShiftSequences(table, 4, top);
    benchmark::DoNotOptimize(search.sequences.data());
  }
  state.counters["modes"] = search.modeCount;
  state.counters["gears"] = search.longest;
  state.counters["chains"] = search.chainCount;
}
BENCHMARK(BM_ShiftSequencesWorstCase)->Arg(1)->Arg(5)->Arg(MAX_SEQUENCE_TOP)->Unit(benchmark::kMillisecond);

}  // namespace
