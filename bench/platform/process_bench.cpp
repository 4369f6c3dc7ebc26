// Whole processes, as a shell starts them: vesk's batch commands on a 13-element,
// 5-degree-of-freedom scheme, beside /bin/true, the least any process costs. A batch
// command loads no window system, so its whole run stays within a small multiple of
// /bin/true; BM_ReportAgainstTrue gives the ratio directly.
//
// The instruction count of the same run is measured outside (see the README):
//   valgrind --tool=callgrind vesk --report SCHEME --elements "a b d C1 C2 C3 C4"
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "scheme/scheme_files.h"
#include "support/scheme_fixture.h"
#include "support/scratch_directory.h"

using namespace scheme;

namespace {

using test_support::GridSlot;

// Four planetary mechanisms and four clutches over nine links: 13 elements, 5 degrees
// of freedom; the listed elements give 25 modes, all of them analysed.
constexpr const char* kElements = "a b d C1 C2 C3 C4";

const std::string& schemeFile() {
  static const test_support::ScratchDirectory dir("vesk_process_bench");
  static const std::string path = [] {
    const test_support::Scheme s = test_support::schemeOf({
        GridSlot("aOb.", -2.0f), GridSlot("cbX.", -1.8f), GridSlot("deX.", -2.2f),
        GridSlot("fge.", -1.9f, 0.96f), GridSlot(".cO1", 1.0f, 0.0f), GridSlot(".da2", 1.0f, 0.0f),
        GridSlot(".fX3", 1.0f, 0.0f), GridSlot(".gb4", 1.0f, 0.0f)});
    const std::string p = dir.prefix() + "five.dat";
    test_support::writeFile(p, encodeSchemeFile(s.entry, s.topology, SchemeFileForm::User));
    return p;
  }();
  return path;
}

// Starts the program with its output thrown away and waits for it; its exit status.
int run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> report() { return {VESK_EXECUTABLE, "--report", schemeFile(), "--elements", kElements}; }
std::vector<std::string> planarity() { return {VESK_EXECUTABLE, "--planarity", schemeFile(), "--elements", kElements}; }

void runEach(benchmark::State& state, const std::vector<std::string>& words) {
  for (auto _ : state)
    if (run(words) != 0) {
      state.SkipWithError((words[0] + " " + words[1] + " failed").c_str());
      return;
    }
}

void BM_BinTrue(benchmark::State& state) { runEach(state, {"/bin/true"}); }
BENCHMARK(BM_BinTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VeskReport(benchmark::State& state) { runEach(state, report()); }
BENCHMARK(BM_VeskReport)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_VeskPlanarity(benchmark::State& state) { runEach(state, planarity()); }
BENCHMARK(BM_VeskPlanarity)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Both in turn, so a busy machine slows them alike: "ratio" is vesk --report over /bin/true.
void BM_ReportAgainstTrue(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Clock::duration vesk{}, floor{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    run({"/bin/true"});
    auto t1 = Clock::now();
    if (run(report()) != 0) {
      state.SkipWithError("vesk --report failed");
      return;
    }
    floor += t1 - t0;
    vesk += Clock::now() - t1;
  }
  state.counters["true_us"] = std::chrono::duration<double, std::micro>(floor).count() / state.iterations();
  state.counters["vesk_us"] = std::chrono::duration<double, std::micro>(vesk).count() / state.iterations();
  state.counters["ratio"] = std::chrono::duration<double>(vesk) / std::chrono::duration<double>(floor);
}
BENCHMARK(BM_ReportAgainstTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
