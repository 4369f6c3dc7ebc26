// Partial runs of the topology search as JSON (nlohmann-json), their files through the
// one safe save, their merge, and the threads that search the chunks a run still lacks.
#include "batch/synthesis_cluster.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "batch/build_info.h"
#include "batch/synthesis_target.h"
#include "platform/files.h"
#include "topology/structures.h"


namespace batch {
namespace {

using nlohmann::json;
using topology::Candidate;
using topology::ChunkResult;

constexpr const char* kFormat = "vesk synthesis partial run";
constexpr int kFormatVersion = 1;
// A partial run holds few candidates per chunk; its size grows with the chunk count.
constexpr std::size_t kMaxPartialRunBytes = std::size_t(1) << 30;

struct Fault {
  std::string text;
};

// JSON has no NaN or infinity; they are written as strings so that every double
// comes back with the same bits.
json real(double v) {
  if (std::isfinite(v)) return v;
  return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
}

double realOf(const json& j) {
  if (j.is_number()) return j.get<double>();
  if (j == "nan") return std::nan("");
  if (j == "inf") return HUGE_VAL;
  if (j == "-inf") return -HUGE_VAL;
  throw Fault{"a number expected"};
}

json reals(const std::vector<double>& v) {
  json out = json::array();
  for (double x : v) out.push_back(real(x));
  return out;
}

std::vector<double> realsOf(const json& j) {
  std::vector<double> out;
  for (const json& x : j) out.push_back(realOf(x));
  return out;
}

json candidateJson(const Candidate& c) {
  json gears = json::array();
  for (const auto& g : c.gears)
    gears.push_back({{"target", real(g.target)}, {"ratio", real(g.ratio)}, {"engaged", g.engaged},
                     {"teethRatio", real(g.teethRatio)}});
  json teeth = json::array();
  for (const auto& t : c.teeth) teeth.push_back({t.sun3, t.ring3, t.sun4, t.ring4});
  json elements = json::array();
  for (const auto& e : c.elements) elements.push_back({e.a, e.b});
  const topology::Metrics& m = c.metrics;
  json variants = json::array();
  for (const Candidate& v : c.variants) variants.push_back(candidateJson(v));
  return {{"structure", c.structure},
          {"linkCount", c.linkCount},
          {"sets", c.sets},
          {"elements", elements},
          {"k", reals(c.k)},
          {"gears", gears},
          {"teeth", teeth},
          {"metrics",
           {real(m.maxError), m.planar, real(m.minEfficiency), real(m.maxElementSpeed), real(m.maxPlanetSpeed),
            real(m.maxElementTorque), real(m.kOffCentre)}},
          {"variants", variants}};
}

Candidate candidateOf(const json& j) {
  Candidate c;
  c.structure = j.at("structure").get<std::string>();
  c.linkCount = j.at("linkCount").get<int>();
  c.sets = j.at("sets").get<std::vector<std::array<int, 3>>>();
  for (const json& e : j.at("elements")) c.elements.push_back({e.at(0).get<int>(), e.at(1).get<int>()});
  c.k = realsOf(j.at("k"));
  for (const json& g : j.at("gears"))
    c.gears.push_back({realOf(g.at("target")), realOf(g.at("ratio")), g.at("engaged").get<std::vector<int>>(),
                       realOf(g.at("teethRatio"))});
  for (const json& t : j.at("teeth"))
    c.teeth.push_back({t.at(0).get<int>(), t.at(1).get<int>(), t.at(2).get<int>(), t.at(3).get<int>()});
  const json& m = j.at("metrics");
  c.metrics = {realOf(m.at(0)), m.at(1).get<int>(), realOf(m.at(2)), realOf(m.at(3)),
               realOf(m.at(4)), realOf(m.at(5)), realOf(m.at(6))};
  for (const json& v : j.at("variants")) c.variants.push_back(candidateOf(v));
  return c;
}

// The counts as one array, in the order of the fields of StageCounts.
std::vector<std::int64_t*> countFields(topology::StageCounts& c) {
  return {&c.structures,     &c.placed,     &c.choicesInSpace, &c.sameLinks, &c.noDirectDrive,
          &c.noReverse,      &c.gearUnreachable, &c.structuresKept, &c.sameRatioCuts, &c.cellCuts, &c.topologies,
          &c.assignments,    &c.boxRejected, &c.fitted,        &c.withinTolerance, &c.undecided,
          &c.candidates};
}

json resultJson(const ChunkResult& r) {
  topology::StageCounts counts = r.counts;
  json c = json::array();
  for (std::int64_t* f : countFields(counts)) c.push_back(*f);
  json candidates = json::array();
  for (const Candidate& cand : r.candidates) candidates.push_back(candidateJson(cand));
  return {{"chunk", r.chunk}, {"chunksDone", r.chunksDone}, {"counts", c}, {"candidates", candidates}};
}

ChunkResult resultOf(const json& j) {
  ChunkResult r;
  r.chunk = j.at("chunk").get<int>();
  r.chunksDone = j.at("chunksDone").get<int>();
  const auto fields = countFields(r.counts);
  const json& c = j.at("counts");
  if (c.size() != fields.size()) throw Fault{"counts: " + std::to_string(c.size()) + " fields, not " +
                                             std::to_string(fields.size())};
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = c.at(i).get<std::int64_t>();
  for (const json& cand : j.at("candidates")) r.candidates.push_back(candidateOf(cand));
  return r;
}

json targetJson(const topology::Target& t) {
  return {{"forward", reals(t.forward)},
          {"reverse", reals(t.reverse)},
          {"tolerance", t.tolerance},
          {"planetarySets", t.planetarySets},
          {"shiftElements", t.shiftElements},
          {"engaged", t.engaged},
          {"brakes", {{"min", t.brakes.min}, {"max", t.brakes.max}}},
          {"freeLinks", {{"min", t.freeLinks.min}, {"max", t.freeLinks.max}}},
          {"k", {{"min", t.kMin}, {"max", t.kMax}}},
          {"singleSwap", t.singleSwap},
          {"directDrive", t.directDrive}};
}

// Finished chunks as ranges [first, last], so a checkpoint of a large space stays small.
json doneRanges(const std::vector<char>& done) {
  json out = json::array();
  for (std::size_t i = 0; i < done.size(); ++i) {
    if (!done[i]) continue;
    std::size_t j = i;
    while (j + 1 < done.size() && done[j + 1]) ++j;
    out.push_back({i, j});
    i = j;
  }
  return out;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

int Slice::size(int chunkCount) const {
  return chunkCount >= index ? (chunkCount - index) / count + 1 : 0;
}

std::optional<Slice> sliceFromText(std::string_view text) {
  int index = 0, count = 0;
  char tail = 0;
  const std::string s(text);
  if (std::sscanf(s.c_str(), "%d/%d%c", &index, &count, &tail) != 2) return std::nullopt;
  if (count < 1 || count > 1000000 || index < 1 || index > count) return std::nullopt;
  return Slice{index, count};
}

int PartialRun::chunksDone() const {
  int n = 0;
  for (char d : done) n += d != 0;
  return n;
}

bool PartialRun::sliceComplete() const {
  for (int i = 0; i < chunkCount; ++i)
    if (slice.holds(i) && !done[i]) return false;
  return true;
}

void PartialRun::add(ChunkResult chunk) {
  if (chunk.chunk >= 0 && chunk.chunk < chunkCount) done[chunk.chunk] = 1;
  if (!chunk.candidates.empty()) {
    result = topology::merge({std::move(result), std::move(chunk)});
    return;
  }
  // Most chunks find nothing: their counts are added without ranking the list again.
  result.counts += chunk.counts;
  result.counts.candidates = static_cast<std::int64_t>(result.candidates.size());
  result.chunksDone += chunk.chunksDone;
  result.chunk = -1;
}

PartialRun startPartialRun(const topology::Target& target, int chunkCount, Slice slice) {
  PartialRun run;
  run.target = target;
  run.chunkCount = chunkCount;
  run.slice = slice;
  run.done.assign(chunkCount, 0);
  run.result.chunksDone = 0;
  return run;
}

const char* programVersion() { return PROGRAM_VERSION; }

std::string normalisedTarget(const topology::Target& target) { return targetJson(target).dump(); }

std::string targetDigest(const topology::Target& target) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(fnv1a(std::string("vesk ") + programVersion() + "\n" +
                                                      normalisedTarget(target))));
  return hex;
}

std::string chunkResultText(const ChunkResult& result) { return resultJson(result).dump(); }

std::optional<ChunkResult> chunkResultFromText(std::string_view text, std::string& error) {
  try {
    return resultOf(json::parse(text));
  } catch (const Fault& f) {
    error = f.text;
  } catch (const json::exception& e) {
    error = e.what();
  }
  return std::nullopt;
}

std::string partialRunText(const PartialRun& run) {
  const json doc = {{"format", kFormat},
                    {"formatVersion", kFormatVersion},
                    {"program", std::string("vesk ") + programVersion()},
                    {"targetDigest", targetDigest(run.target)},
                    {"target", targetJson(run.target)},
                    {"chunkCount", run.chunkCount},
                    {"slice", {run.slice.index, run.slice.count}},
                    {"chunksDone", run.chunksDone()},
                    {"done", doneRanges(run.done)},
                    {"result", resultJson(run.result)}};
  return doc.dump() + "\n";
}

std::optional<PartialRun> partialRunFromText(std::string_view text, std::string& error) {
  try {
    const json doc = json::parse(text);
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat) throw Fault{"not a partial run of vesk --synthesize"};
    if (doc.at("formatVersion") != kFormatVersion)
      throw Fault{"written in form " + doc.at("formatVersion").dump() + ", this program reads form " +
                  std::to_string(kFormatVersion)};
    PartialRun run;
    std::string targetError;
    const auto target = targetFromJson(doc.at("target").dump(), targetError);
    if (!target) throw Fault{"target: " + targetError};
    run.target = *target;
    if (doc.at("targetDigest") != targetDigest(run.target))
      throw Fault{"written by " + doc.value("program", std::string("another program")) + ", not by vesk " +
                  programVersion() + " (the search may differ)"};
    run.chunkCount = doc.at("chunkCount").get<int>();
    if (run.chunkCount < 0) throw Fault{"chunkCount: negative"};
    const json& slice = doc.at("slice");
    const auto s = sliceFromText(std::to_string(slice.at(0).get<int>()) + "/" + std::to_string(slice.at(1).get<int>()));
    if (!s) throw Fault{"slice: not I/N"};
    run.slice = *s;
    run.done.assign(run.chunkCount, 0);
    for (const json& r : doc.at("done")) {
      const int first = r.at(0).get<int>(), last = r.at(1).get<int>();
      if (first < 0 || last < first || last >= run.chunkCount) throw Fault{"done: a range outside the chunks"};
      for (int i = first; i <= last; ++i) {
        if (!run.slice.holds(i)) throw Fault{"done: chunk " + std::to_string(i) + " lies outside the slice"};
        run.done[i] = 1;
      }
    }
    run.result = resultOf(doc.at("result"));
    if (run.result.chunksDone != run.chunksDone()) throw Fault{"result: its chunk count differs from the done list"};
    return run;
  } catch (const Fault& f) {
    error = f.text;
  } catch (const json::parse_error& e) {
    error = "not JSON (" + std::string(e.what()) + "): cut short?";
  } catch (const json::exception& e) {
    error = std::string("a field is missing or of the wrong kind (") + e.what() + ")";
  }
  return std::nullopt;
}

std::optional<PartialRun> readPartialRun(const std::string& path, std::string& error) {
  const platform::BoundedRead read = platform::readFileAtMost(path, kMaxPartialRunBytes);
  if (read.status != platform::BoundedReadStatus::Read) {
    error = path + ": " + (read.status == platform::BoundedReadStatus::TooLarge ? std::string("too large")
                                                                                : platform::systemErrorText(read.error));
    return std::nullopt;
  }
  auto run = partialRunFromText(read.bytes, error);
  if (!run) error = path + ": " + error;
  return run;
}

std::optional<PartialRun> continuePartialRun(const std::string& path, const topology::Target& target,
                                             int chunkCount, Slice slice, std::string& error) {
  std::error_code failure;
  if (!std::filesystem::exists(path, failure) && !failure) return startPartialRun(target, chunkCount, slice);
  auto run = readPartialRun(path, error);
  if (!run) return std::nullopt;
  const std::string why = normalisedTarget(run->target) != normalisedTarget(target) ? "another target"
                          : run->chunkCount != chunkCount                          ? "a space of other chunks"
                          : !(run->slice == slice) ? "slice " + std::to_string(run->slice.index) + "/" +
                                                         std::to_string(run->slice.count)
                                                   : "";
  if (!why.empty()) {
    error = path + ": the checkpoint belongs to " + why + "; give another file, or remove this one to start afresh";
    return std::nullopt;
  }
  return run;
}

std::optional<PartialRun> mergePartialRuns(std::vector<PartialRun> runs, std::string& error) {
  if (runs.empty()) {
    error = "no partial runs to merge";
    return std::nullopt;
  }
  PartialRun all = startPartialRun(runs[0].target, runs[0].chunkCount, Slice{});
  std::vector<ChunkResult> results;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::string which = "part " + std::to_string(r + 1);
    if (normalisedTarget(runs[r].target) != normalisedTarget(all.target) || runs[r].chunkCount != all.chunkCount) {
      error = which + " belongs to another target than part 1";
      return std::nullopt;
    }
    for (int i = 0; i < all.chunkCount; ++i) {
      if (!runs[r].done[i]) continue;
      if (all.done[i]) {
        error = which + " repeats chunk " + std::to_string(i) + " (the same shard given twice?)";
        return std::nullopt;
      }
      all.done[i] = 1;
    }
    results.push_back(std::move(runs[r].result));
  }
  const int missing = all.chunkCount - all.chunksDone();
  if (missing > 0) {
    int first = 0;
    while (all.done[first]) ++first;
    error = std::to_string(missing) + " of " + std::to_string(all.chunkCount) + " chunks are in no part (the first: chunk " +
            std::to_string(first) + "; a shard missing or unfinished)";
    return std::nullopt;
  }
  all.result = topology::merge(results);
  return all;
}

topology::RunResult runResultOf(const PartialRun& run, const topology::SearchSpace& space) {
  topology::RunResult out;
  out.result = run.result;
  out.complete = run.chunksDone() == run.chunkCount;
  // The first chunk carries the structure counts of the whole space.
  if (run.chunkCount > 0 && !run.done[0]) {
    out.result.counts.structures = space.structureCounts().partitions;
    out.result.counts.placed = space.structureCounts().placed;
  }
  return out;
}

void searchRemainingChunks(const topology::SearchSpace& space, PartialRun& run, const ChunkRunOptions& options) {
  std::vector<int> todo;
  for (int i = 0; i < run.chunkCount; ++i)
    if (run.slice.holds(i) && !run.done[i]) todo.push_back(i);
  int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
  threads = std::max(1, std::min<int>(threads, std::max<std::size_t>(1, todo.size())));
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  topology::Progress progress;
  progress.chunkCount = run.slice.size(run.chunkCount);
  progress.chunksDone = progress.chunkCount - static_cast<int>(todo.size());
  progress.candidates = run.result.counts.withinTolerance;
  const auto start = std::chrono::steady_clock::now();
  auto work = [&] {
    for (;;) {
      if (options.stop && options.stop->load()) return;
      const std::size_t t = next.fetch_add(1);
      if (t >= todo.size()) return;
      ChunkResult r = space.searchChunk(todo[t], options.stop);
      if (r.chunksDone == 0) return;  // stopped inside the chunk
      std::lock_guard lock(mutex);
      progress.candidates += r.counts.withinTolerance;
      run.add(std::move(r));
      ++progress.chunksDone;
      progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (options.finished) options.finished(run);
      if (options.progress) options.progress(progress);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

bool CheckpointWriter::saveNowAndThen(const PartialRun& run) {
  if (path_.empty()) return true;
  if (std::chrono::steady_clock::now() < next_) return true;
  return save(run);
}

bool CheckpointWriter::save(const PartialRun& run) {
  if (path_.empty()) return true;
  const auto start = std::chrono::steady_clock::now();
  const platform::SaveStatus saved = platform::saveFile(path_, partialRunText(run));
  const auto now = std::chrono::steady_clock::now();
  next_ = now + 20 * (now - start);
  if (!saved.ok()) failure_ = path_ + ": the checkpoint was not saved: " + saved.reason();
  return saved.ok();
}

}  // namespace batch
