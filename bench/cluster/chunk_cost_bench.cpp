// What a cluster run of a whole class would cost: a sample of the chunks of the 8-speed
// and the 10-speed spaces (every chunk of the 6-speed space) searched one by one, each timed in the CPU time of its own
// thread (so the load of the machine does not count), and from these
//   - enumerateSeconds: what each rank spends listing the space before its first chunk,
//   - cpuHours: the mean chunk cost times the chunk count,
//   - hoursOn1/16/64: the wall time on that many machines of 15 cores, one rank per
//     core, every rank searching (rank 0 as well, beside its handing out),
//   - maxChunkSeconds: the costliest chunk of the sample, the shortest a run can be,
//   - efficiencyP: the parallel efficiency of P processes, from the greedy on-demand
//     schedule of the chunks in order, each costing what the nearest sampled one did.
// The sample is every (chunkCount / samples)-th chunk; the argument is the sample size.
// Long: run one at a time, e.g. --benchmark_filter='EightSpeed/8/'.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>

#include "topology/search.h"
#include "support/synthesis_targets.h"

namespace {

using namespace topology;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Chunks in order to whichever of `workers` is free first: the makespan.
double onDemand(const std::vector<double>& costs, int workers) {
  std::priority_queue<double, std::vector<double>, std::greater<>> free;
  for (int w = 0; w < workers; ++w) free.push(0);
  double end = 0;
  for (double c : costs) {
    const double t = free.top() + c;
    free.pop();
    free.push(t);
    end = std::max(end, t);
  }
  return end;
}

void project(benchmark::State& state, const Target& target) {
  // Every rank enumerates the space before its first chunk.
  const auto begin = std::chrono::steady_clock::now();
  const SearchSpace space(target);
  state.counters["enumerateSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const int chunks = space.chunkCount();
  const int samples = std::min<int>(chunks, static_cast<int>(state.range(0)));
  std::vector<int> picked;
  for (int s = 0; s < samples; ++s) picked.push_back(static_cast<int>(static_cast<long long>(s) * chunks / samples));
  std::vector<double> cost(picked.size());
  const char* budgetText = std::getenv("VESK_CHUNK_BUDGET");
  const double budget = budgetText ? std::atof(budgetText) : 600;
  std::atomic<int> stopped{0};
  for (auto _ : state) {
    // Four threads share the sample; each chunk is timed on its own thread's clock.
    // A chunk still running after the budget (VESK_CHUNK_BUDGET seconds, default 600)
    // is stopped at its next structure and counted at what it cost so far: the
    // projection is then a lower bound, and `stopped` says how many.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < picked.size();) {
        std::atomic<bool> stop{false};
        std::mutex m;
        std::condition_variable done;
        bool finished = false;
        std::thread watch([&] {
          std::unique_lock lock(m);
          if (!done.wait_for(lock, std::chrono::duration<double>(budget), [&] { return finished; })) stop = true;
        });
        const double start = threadSeconds();
        const ChunkResult r = space.searchChunk(picked[i], &stop);
        cost[i] = threadSeconds() - start;
        stopped += r.chunksDone == 0;
        {
          std::lock_guard lock(m);
          finished = true;
        }
        done.notify_one();
        watch.join();
      }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
  }
  std::vector<double> all(chunks);
  for (int c = 0; c < chunks; ++c) all[c] = cost[std::min<std::size_t>(picked.size() - 1, (c * picked.size()) / chunks)];
  double total = 0;
  for (double c : all) total += c;
  state.counters["chunks"] = chunks;
  state.counters["chunkSeconds"] = total / chunks;
  state.counters["cpuHours"] = total / 3600;
  // The costliest chunk bounds every run: no number of ranks ends sooner.
  state.counters["maxChunkSeconds"] = *std::max_element(cost.begin(), cost.end());
  for (int machines : {1, 16, 64})
    state.counters["hoursOn" + std::to_string(machines)] = onDemand(all, machines * 15) / 3600;
  state.counters["stopped"] = stopped.load();
  for (int p : {2, 4, 8, 15, 16, 64})
    state.counters["efficiency" + std::to_string(p)] = total / (p * onDemand(all, p));
}

void BM_SixSpeed(benchmark::State& state) { project(state, test_support::sixSpeedTarget(0.01)); }
void BM_EightSpeed(benchmark::State& state) { project(state, test_support::eightSpeedTarget()); }
void BM_TenSpeed(benchmark::State& state) { project(state, test_support::tenSpeedTarget()); }

BENCHMARK(BM_SixSpeed)->Arg(1 << 20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();  // every chunk
BENCHMARK(BM_EightSpeed)->Arg(32)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TenSpeed)->Arg(16)->Arg(64)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
