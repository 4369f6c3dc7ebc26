// The topology search over whole classes, blind: the Simpson-type three-speed, a
// Ravigneaux-type four-speed, the six-speed class of three sets and the eight-speed
// class of four sets (long: run it alone, --benchmark_filter=EightSpeed). Each runs on
// the threads given as the argument (0: every core); the counters are the stage counts
// of the last run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cstdio>
#include <thread>

#include "topology/search.h"
#include "support/synthesis_targets.h"

namespace {

using namespace topology;

void run(benchmark::State& state, const Target& target) {
  RunOptions options;
  options.threads = static_cast<int>(state.range(0));
  RunResult result;
  for (auto _ : state) result = runSearch(target, options);
  const StageCounts& c = result.result.counts;
  state.counters["placed"] = static_cast<double>(c.placed);
  state.counters["kept"] = static_cast<double>(c.structuresKept);
  state.counters["topologies"] = static_cast<double>(c.topologies);
  state.counters["assignments"] = static_cast<double>(c.assignments);
  state.counters["within"] = static_cast<double>(c.withinTolerance);
  state.counters["undecided"] = static_cast<double>(c.undecided);
  state.counters["candidates"] = static_cast<double>(c.candidates);
}

void SimpsonThreeSpeed(benchmark::State& s) { run(s, test_support::simpsonThreeSpeedTarget()); }
void RavigneauxFourSpeed(benchmark::State& s) { run(s, test_support::ravigneauxFourSpeedTarget()); }
void SixSpeedClass(benchmark::State& s) { run(s, test_support::sixSpeedTarget(0.001)); }
void EightSpeedClass(benchmark::State& s) { run(s, test_support::eightSpeedTarget()); }

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Every stride-th chunk of the eight-speed class, four threads; the counters say what
// one chunk costs on average (CPU seconds) and what the whole class would cost on 15 cores.
void EightSpeedSample(benchmark::State& state) {
  const SearchSpace space(test_support::eightSpeedTarget());
  const int stride = static_cast<int>(state.range(0));
  std::vector<int> chunks;
  for (int i = stride / 2; i < space.chunkCount(); i += stride) chunks.push_back(i);
  std::vector<double> seconds(chunks.size());
  StageCounts counts;
  for (auto _ : state) {
    std::atomic<int> next{0};
    std::vector<StageCounts> part(chunks.size());
    auto work = [&] {
      for (int i; (i = next.fetch_add(1)) < static_cast<int>(chunks.size());) {
        // CPU time of the thread: the machine may be shared.
        const double start = threadSeconds();
        part[i] = space.searchChunk(chunks[i]).counts;
        seconds[i] = threadSeconds() - start;
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    counts = {};
    for (const auto& c : part) counts += c;
  }
  double total = 0, worst = 0;
  for (double s : seconds) total += s, worst = std::max(worst, s);
  const double mean = total / static_cast<double>(chunks.size());
  state.counters["chunks"] = static_cast<double>(chunks.size());
  state.counters["meanChunkSeconds"] = mean;
  state.counters["worstChunkSeconds"] = worst;
  state.counters["classHoursOn15"] = mean * space.chunkCount() / 15 / 3600;
  state.counters["assignments"] = static_cast<double>(counts.assignments);
  state.counters["undecided"] = static_cast<double>(counts.undecided);
  state.counters["within"] = static_cast<double>(counts.withinTolerance);
}

BENCHMARK(SimpsonThreeSpeed)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(RavigneauxFourSpeed)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(SixSpeedClass)->Arg(2)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(EightSpeedClass)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(EightSpeedSample)->Arg(1300)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
