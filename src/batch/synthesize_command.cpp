// vesk --synthesize TARGET.json [--out DIR] [--top K] [--threads N] [--format text|json]
// [--progress] [--checkpoint FILE] [--shard I/N --out-shard FILE]
// vesk --synthesize --merge FILE... [--out DIR] [--top K] [--format text|json]
//
// target file -> topology::runSearch on every core (progress on standard error, SIGINT
// ends the run with what was found) -> the ranked candidates as a table or one JSON
// document on standard output; with --out, DIR/NN.json scheme files (NN-V.json for the
// variants) in the JSON scheme form and DIR/summary.json, the JSON document again.
// With --checkpoint, --shard or --merge the chunks go through partial runs
// (batch/synthesis_cluster.h), which give the same output as one uninterrupted run.
//
// Exit status: 0 done (also when no candidate was found, or the run was interrupted:
// "complete": false); 1 bad arguments, an unreadable target or a file not written; 2 a
// fault in the target.
#include "batch/synthesize_command.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "batch/synthesis_cluster.h"
#include "batch/synthesis_target.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "scheme/scheme_json.h"
#include "topology/search.h"
#include "topology/study.h"

namespace batch {
namespace {

using nlohmann::json;
using topology::Candidate;

constexpr const char* kCommand = "vesk --synthesize";

std::atomic<bool> gStop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void stopOnSignal(int) { gStop.store(true); }

std::string gearName(const topology::Target& t, std::size_t g) {
  return g < t.forward.size() ? std::to_string(g + 1) : "R" + std::to_string(g - t.forward.size() + 1);
}

std::string fileName(std::size_t rank, std::size_t variant) {
  char name[64];
  if (variant == 0) std::snprintf(name, sizeof name, "%02zu.json", rank);
  else std::snprintf(name, sizeof name, "%02zu-%zu.json", rank, variant);
  return name;
}

std::string elementsText(const Candidate& c) {
  std::string text;
  for (std::size_t i = 0; i < c.elements.size(); ++i)
    text += (i ? " " : "") + topology::elementName(c, static_cast<int>(i));
  return text;
}

std::string engagedText(const Candidate& c, const topology::Gear& g) {
  std::string text;
  for (int i : g.engaged) text += (text.empty() ? "" : " ") + topology::elementName(c, i);
  return text;
}

json countsJson(const topology::StageCounts& c) {
  return {{"structures", c.structures},     {"placed", c.placed},
          {"choicesInSpace", c.choicesInSpace},
          {"removedSameLinks", c.sameLinks}, {"removedNoDirectDrive", c.noDirectDrive},
          {"removedNoReverse", c.noReverse}, {"removedGearUnreachable", c.gearUnreachable},
          {"structuresKept", c.structuresKept}, {"cutByKGrid", c.cellCuts},
          {"topologies", c.topologies},     {"assignments", c.assignments},
          {"provedEmpty", c.boxRejected},   {"fitted", c.fitted},
          {"withinTolerance", c.withinTolerance}, {"undecided", c.undecided},
          {"candidates", c.candidates}};
}

json candidateJson(const topology::Target& t, const Candidate& c, std::size_t rank, bool files) {
  json gears = json::array();
  for (std::size_t g = 0; g < c.gears.size(); ++g)
    gears.push_back({{"gear", gearName(t, g)}, {"target", c.gears[g].target}, {"ratio", c.gears[g].ratio},
                     {"teethRatio", c.gears[g].teethRatio}, {"engaged", engagedText(c, c.gears[g])}});
  json teeth = json::array();
  for (const auto& s : c.teeth)
    teeth.push_back({{"planets3", {{"sun", s.sun3}, {"ring", s.ring3}}}, {"planets4", {{"sun", s.sun4}, {"ring", s.ring4}}}});
  const topology::Metrics& m = c.metrics;
  json doc = {{"rank", rank},
              {"structure", c.structure},
              {"elements", elementsText(c)},
              {"k", c.k},
              {"teeth", teeth},
              {"gears", gears},
              {"maxRelativeError", m.maxError},
              {"coaxial", m.planar == 1 ? json(true) : m.planar == 0 ? json(false) : json(nullptr)},
              {"minForwardEfficiency", m.minEfficiency},
              {"maxOpenElementSpeed", m.maxElementSpeed},
              {"maxPlanetSpeed", m.maxPlanetSpeed},
              {"maxElementTorque", m.maxElementTorque},
              {"kOffCentre", m.kOffCentre}};
  if (files) doc["file"] = fileName(rank, 0);
  json variants = json::array();
  for (std::size_t v = 0; v < c.variants.size(); ++v) {
    json entry = {{"structure", c.variants[v].structure}, {"elements", elementsText(c.variants[v])}};
    if (files) entry["file"] = fileName(rank, v + 1);
    variants.push_back(entry);
  }
  doc["variants"] = variants;
  return doc;
}

json resultJson(const topology::Target& t, const topology::RunResult& run, std::size_t top, bool files) {
  json candidates = json::array();
  for (std::size_t i = 0; i < run.result.candidates.size() && i < top; ++i)
    candidates.push_back(candidateJson(t, run.result.candidates[i], i + 1, files));
  return {{"complete", run.complete}, {"counts", countsJson(run.result.counts)}, {"candidates", candidates}};
}

std::string number(const char* pattern, double v) {
  char b[64];
  std::snprintf(b, sizeof b, pattern, v);
  return b;
}

std::string textTable(const topology::Target& t, const topology::RunResult& run, std::size_t top) {
  const topology::StageCounts& c = run.result.counts;
  std::string out;
  out += run.complete ? "" : "INCOMPLETE: the run was interrupted; what was found so far\n";
  auto n = [](std::int64_t v) { return std::to_string(v); };
  out += "structures " + n(c.structures) + ", with O and X placed " + n(c.placed) +
         " (shift-element choices a plain scan would try: " + n(c.choicesInSpace) + ")\n";
  out += "removed: two sets on the same links " + n(c.sameLinks) + ", no direct drive " + n(c.noDirectDrive) +
         ", no reverse " + n(c.noReverse) + ", a gear outside every mode " + n(c.gearUnreachable) + "; kept " +
         n(c.structuresKept) + "\n";
  out += "partial assignments cut by the k grid " + n(c.cellCuts) + "; topologies " + n(c.topologies) +
         ", assignments " + n(c.assignments) + ": proved empty " + n(c.boxRejected) + ", fitted " + n(c.fitted) +
         ", undecided " + n(c.undecided) + "\n";
  out += "within tolerance " + n(c.withinTolerance) + ", candidates " + n(c.candidates) + "\n";
  for (std::size_t i = 0; i < run.result.candidates.size() && i < top; ++i) {
    const Candidate& cand = run.result.candidates[i];
    const topology::Metrics& m = cand.metrics;
    out += "\n" + std::to_string(i + 1) + ". " + cand.structure + "\n   k";
    // gear, target, ratio, engaged elements; then the variants, "= structure"
    for (double k : cand.k) out += number(" %.3f", k);
    out += "  error " + number("%.5f", m.maxError) + "  coaxial " +
           (m.planar == 1 ? "yes" : m.planar == 0 ? "no" : "?") + "  efficiency " + number("%.3f", m.minEfficiency) +
           "  elements " + elementsText(cand) + "\n";
    for (std::size_t g = 0; g < cand.gears.size(); ++g)
      out += "   " + (gearName(t, g) + "   ").substr(0, 3) + number(" %8.4f", cand.gears[g].target) +
             number(" %8.4f", cand.gears[g].ratio) +
             "  " + engagedText(cand, cand.gears[g]) + "\n";
    for (const Candidate& v : cand.variants) out += "   = " + v.structure + "\n";
  }
  return out;
}

bool writeSchemes(const topology::Target& t, const topology::RunResult& run, std::size_t top,
                  const std::string& dir, std::string& error) {
  auto write = [&](const Candidate& c, const std::string& name) {
    SchemeEntry entry;
    SchemeTopology topology;
    std::string letters;
    const std::string title = "synthesis " + name.substr(0, name.size() - 5) + ": " + c.structure;
    if (!topology::buildCandidateScheme(c, title.substr(0, TITLE_LENGTH), entry, topology, letters)) {
      error = name + ": the scheme check refuses the candidate";
      return false;
    }
    const std::string text = schemeJsonFromFile(encodeSchemeFile(entry, topology, SchemeFileForm::User));
    const platform::SaveStatus saved = platform::saveFile(dir + "/" + name, text);
    if (!saved.ok()) error = dir + "/" + name + ": " + saved.reason();
    return saved.ok();
  };
  for (std::size_t i = 0; i < run.result.candidates.size() && i < top; ++i) {
    const Candidate& c = run.result.candidates[i];
    if (!write(c, fileName(i + 1, 0))) return false;
    for (std::size_t v = 0; v < c.variants.size(); ++v)
      if (!write(c.variants[v], fileName(i + 1, v + 1))) return false;
  }
  const std::string summary = resultJson(t, run, top, true).dump(2) + "\n";
  const platform::SaveStatus saved = platform::saveFile(dir + "/summary.json", summary);
  if (!saved.ok()) error = dir + "/summary.json: " + saved.reason();
  return saved.ok();
}


std::string partRunError(const char* command, const std::string& text) { return std::string(command) + ": " + text; }

int say(const std::string& text, int status) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return status;
}

// --merge FILE...: the partial runs joined into the answer of the whole space.
int runMerge(const SynthesizeOptions& options) {
  std::vector<PartialRun> parts;
  std::string error;
  for (const std::string& path : options.merge) {
    auto part = readPartialRun(path, error);
    if (!part) return say(partRunError(kCommand, error), 1);
    parts.push_back(std::move(*part));
  }
  const auto all = mergePartialRuns(std::move(parts), error);
  if (!all) return say(partRunError(kCommand, error), 1);
  if (!prepareSynthesisOutput(options, kCommand)) return 1;
  topology::RunResult run;
  run.result = all->result;
  return writeSynthesisResult(options, kCommand, all->target, run);
}

// A search of the slice (all chunks without --shard), kept in the checkpoint when one is
// named and continued from it; the slice's partial run goes to --out-shard, the whole
// answer to the usual output.
int runChunks(const SynthesizeOptions& options, const topology::Target& target) {
  const Slice slice = options.shard.empty() ? Slice{} : *sliceFromText(options.shard);
  const topology::SearchSpace space(target);
  std::string error;
  std::optional<PartialRun> run = options.checkpoint.empty()
                                      ? startPartialRun(target, space.chunkCount(), slice)
                                      : continuePartialRun(options.checkpoint, target, space.chunkCount(), slice, error);
  if (!run) return say(partRunError(kCommand, error), 1);
  if (options.outShard.empty() && !prepareSynthesisOutput(options, kCommand)) return 1;

  CheckpointWriter checkpoint(options.checkpoint);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  ChunkRunOptions chunkOptions;
  chunkOptions.threads = options.threads;
  chunkOptions.stop = &gStop;
  if (options.progress || terminal)
    chunkOptions.progress = [&](const topology::Progress& p) { showSynthesisProgress(p, terminal, options.progress); };
  chunkOptions.finished = [&](const PartialRun& r) {
    if (!checkpoint.saveNowAndThen(r)) gStop.store(true);
  };
  gStop.store(false);
  const auto previous = std::signal(SIGINT, stopOnSignal);
  searchRemainingChunks(space, *run, chunkOptions);
  std::signal(SIGINT, previous);
  if (terminal && !options.progress) std::fputs("\n", stderr);
  if (!checkpoint.failure().empty() || !checkpoint.save(*run)) return say(partRunError(kCommand, checkpoint.failure()), 1);

  if (!options.outShard.empty()) {
    const platform::SaveStatus saved = platform::saveFile(options.outShard, partialRunText(*run));
    if (!saved.ok()) return say(partRunError(kCommand, options.outShard + ": " + saved.reason()), 1);
    if (!run->sliceComplete())
      return say(partRunError(kCommand, options.outShard + ": the run was interrupted; the shard is unfinished"), 1);
    return 0;
  }
  return writeSynthesisResult(options, kCommand, target, runResultOf(*run, space));
}

}  // namespace

void showSynthesisProgress(const topology::Progress& p, bool terminal, bool jsonLines) {
  const double share = p.chunkCount ? static_cast<double>(p.chunksDone) / p.chunkCount : 1;
  const double left = share > 0 ? p.seconds * (1 - share) / share : 0;
  if (jsonLines) {
    const json line = {{"done", share}, {"chunks", p.chunksDone}, {"of", p.chunkCount},
                       {"candidates", p.candidates}, {"seconds", p.seconds}, {"secondsLeft", left}};
    std::fprintf(stderr, "%s\n", line.dump().c_str());
  } else if (terminal) {
    std::fprintf(stderr, "\r%5.1f%% done, %lld candidates, %.0f s left   ", 100 * share,
                 static_cast<long long>(p.candidates), left);
  }
}

std::optional<int> parseSynthesizeOptions(const std::vector<std::string>& args, const char* command,
                                          SynthesizeOptions& o) {
  CLI::App app{"The ranked schemes that realise a ratio table.", command};
  app.add_option("TARGET", o.targetPath, "the target file (JSON)");
  app.add_option("--out", o.outDir, "write DIR/NN.json scheme files and DIR/summary.json");
  app.add_option("--top", o.top, "how many ranked candidates to show and write (default 10)")->check(CLI::Range(1, 1000));
  app.add_option("--threads", o.threads, "threads (default: every core)")->check(CLI::Range(0, 1024));
  app.add_option("--format", o.format, "text (default) or json")->check(CLI::IsMember({"text", "json"}));
  app.add_flag("--progress", o.progress, "progress as JSON lines on standard error");
  app.add_option("--checkpoint", o.checkpoint,
                 "keep the finished chunks in FILE; a run with the same target and FILE continues there");
  app.add_option("--shard", o.shard, "search only slice I of N (1 <= I <= N) of the chunks")
      ->check([](const std::string& s) { return sliceFromText(s) ? std::string() : "not I/N with 1 <= I <= N"; });
  app.add_option("--out-shard", o.outShard, "write the slice's candidates and counts to FILE, for --merge");
  app.add_option("--merge", o.merge, "join the files of --out-shard (or finished checkpoints) into one answer")
      ->expected(1, -1);
  app.footer("Exit status: 0 done (also with no candidate or an interrupted run); 1 bad arguments,\n"
             "an unreadable target, checkpoint or shard, or a file not written; 2 a fault in the target.");
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : 1;
  }
  const char* fault = nullptr;
  if (!o.merge.empty()) {
    if (!o.targetPath.empty()) fault = "--merge reads the target from its files; give no TARGET";
    else if (!o.shard.empty() || !o.outShard.empty() || !o.checkpoint.empty())
      fault = "--merge searches nothing; --shard, --out-shard and --checkpoint do not go with it";
  } else if (o.targetPath.empty()) {
    fault = "TARGET is required (or --merge FILE...)";
  } else if (!o.shard.empty() && o.outShard.empty()) {
    fault = "--shard needs --out-shard FILE, where its part of the answer goes";
  } else if (!o.outShard.empty() && !o.outDir.empty()) {
    fault = "a shard is ranked only with the others: --out goes with --merge";
  }
  if (fault) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", command, fault);
    return 1;
  }
  return std::nullopt;
}

std::optional<topology::Target> loadSynthesisTarget(const std::string& path, const char* command, int& status) {
  const platform::BoundedRead read = platform::readFileAtMost(path, MAX_TARGET_BYTES);
  if (read.status != platform::BoundedReadStatus::Read) {
    const std::string reason = read.status == platform::BoundedReadStatus::TooLarge
                                   ? "larger than " + std::to_string(MAX_TARGET_BYTES) + " bytes"
                                   : platform::systemErrorText(read.error);
    std::fprintf(stderr, "%s: %s: %s\n", command, path.c_str(), reason.c_str());
    status = 1;
    return std::nullopt;
  }
  std::string error;
  auto target = targetFromJson(read.bytes, error);
  if (!target) {
    std::fprintf(stderr, "%s: %s: %s\n", command, path.c_str(), error.c_str());
    status = 2;
  }
  return target;
}

bool prepareSynthesisOutput(const SynthesizeOptions& options, const char* command) {
  if (options.outDir.empty()) return true;
  std::error_code failure;
  std::filesystem::create_directories(options.outDir, failure);
  if (failure || !std::filesystem::is_directory(options.outDir)) {
    std::fprintf(stderr, "%s: %s: %s\n", command, options.outDir.c_str(),
                 failure ? failure.message().c_str() : "not a folder");
    return false;
  }
  return true;
}

int writeSynthesisResult(const SynthesizeOptions& options, const char* command, const topology::Target& target,
                         const topology::RunResult& run) {
  std::string error;
  if (!options.outDir.empty() && !writeSchemes(target, run, options.top, options.outDir, error)) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return 1;
  }
  const std::string out = options.format == "json" ? resultJson(target, run, options.top, false).dump(2) + "\n"
                                                   : textTable(target, run, options.top);
  if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: standard output: %s\n", command, platform::systemErrorText(errno).c_str());
    return 1;
  }
  return 0;
}

int runSynthesizeCommand(const std::vector<std::string>& args) {
  SynthesizeOptions options;
  if (const auto status = parseSynthesizeOptions(args, kCommand, options)) return *status;
  if (!options.merge.empty()) return runMerge(options);
  int status = 0;
  const auto target = loadSynthesisTarget(options.targetPath, kCommand, status);
  if (!target) return status;
  if (!options.shard.empty() || !options.outShard.empty() || !options.checkpoint.empty())
    return runChunks(options, *target);

  if (!prepareSynthesisOutput(options, kCommand)) return 1;
  const bool terminal = isatty(STDERR_FILENO) != 0;
  topology::RunOptions run;
  run.threads = options.threads;
  run.stop = &gStop;
  if (options.progress || terminal)
    run.progress = [&](const topology::Progress& p) { showSynthesisProgress(p, terminal, options.progress); };
  gStop.store(false);
  const auto previous = std::signal(SIGINT, stopOnSignal);
  const topology::RunResult result = topology::runSearch(*target, run);
  std::signal(SIGINT, previous);
  if (terminal && !options.progress) std::fputs("\n", stderr);
  return writeSynthesisResult(options, kCommand, *target, result);
}

}  // namespace batch
