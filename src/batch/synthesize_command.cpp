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
// "complete": false); 1 bad arguments, an unreadable target, checkpoint or shard file,
// shards that do not make the whole space, an unfinished shard, or a file not written;
// 2 a fault in the target.
#include "batch/synthesize_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "batch/arguments.h"
#include "batch/standard_output.h"
#include "batch/synthesis_cluster.h"
#include "batch/synthesis_target.h"
#include "formats/scheme_json.h"
#include "platform/files.h"
#include "scheme/scheme_files.h"
#include "topology/search.h"
#include "topology/study.h"

namespace batch {
namespace {

using nlohmann::json;
using topology::Candidate;

constexpr const char* kCommand = "vesk --synthesize";

constexpr const char* kHelp =
    "usage: vesk --synthesize TARGET.json [--out DIR] [--top K] [--rank KEY] [--threads N]\n"
    "                        [--format text|json] [--progress]\n"
    "\n"
    "Searches every scheme of the given number of simple planetary sets, shift elements and\n"
    "elements engaged per gear for those whose gears give the ratios of TARGET.json within\n"
    "its tolerance, and ranks them by the study's judgement: the largest relative ratio\n"
    "error, a coaxial layout, the lowest forward efficiency, the open elements' and the\n"
    "planets' speeds, the elements' torques, the k off the middle of their box.\n"
    "\n"
    "  --out DIR           also write DIR/NN.json (entry NN; NN-V.json its variant V) in the\n"
    "                      JSON scheme form and DIR/summary.json.\n"
    "  --top K             how many entries to show and write, 1..1000 (default 10).\n"
    "  --rank KEY          rank by KEY first, the order above after it: error (default),\n"
    "                      layout, efficiency, element-speed, planet-speed,\n"
    "                      element-torque, k-centre.\n"
    "  --threads N         threads, 0 for every core (default); the output is the same.\n"
    "  --format text|json  a table (default) or one JSON document.\n"
    "  --progress          progress as JSON lines on standard error (on a terminal a\n"
    "                      progress line is shown anyway). SIGINT ends the run with what\n"
    "                      was found, marked incomplete.\n"
    "  --checkpoint FILE   keep the finished chunks and their candidates in FILE; a run\n"
    "                      with the same target and FILE continues where it stopped.\n"
    "  --shard I/N         search slice I of N (1 <= I <= N) of the space only, and write\n"
    "  --out-shard FILE    its candidates and counts to FILE, for --merge.\n"
    "  --merge FILE...     no search: join the shard files (or finished checkpoints) of\n"
    "                      one target into the answer of the whole space.\n"
    "\n"
    "Exit status: 0 done (also with no candidate or an interrupted run); 1 bad arguments,\n"
    "an unreadable target, checkpoint or shard (or shards that do not make the whole\n"
    "space), or a file not written; 2 a fault in the target.\n";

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
          {"structuresKept", c.structuresKept}, {"cutBySameRatio", c.sameRatioCuts},
          {"cutByKGrid", c.cellCuts},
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
  out += "partial assignments cut: one ratio for two gears " + n(c.sameRatioCuts) + ", by the k grid " + n(c.cellCuts) + "; topologies " + n(c.topologies) +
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
    scheme::SchemeEntry entry;
    scheme::SchemeTopology topology;
    std::string letters;
    const std::string title = "synthesis " + name.substr(0, name.size() - 5) + ": " + c.structure;
    if (!topology::buildCandidateScheme(c, title.substr(0, scheme::TITLE_LENGTH), entry, topology, letters)) {
      error = name + ": the scheme check refuses the candidate";
      return false;
    }
    const std::string text =
        formats::schemeJsonFromFile(scheme::encodeSchemeFile(entry, topology, scheme::SchemeFileForm::User));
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
  const std::string program = command;
  // vesk's usage faults are printed in vesk's voice; another program names itself.
  auto fault = [&](const UsageError& e) {
    if (program == kCommand) return reportUsageError("--synthesize", e);
    std::fprintf(stderr, "%s: %s: %s\ntry '%s --help'\n", command, e.argument.c_str(), e.reason.c_str(), command);
    return 1;
  };
  ArgumentReader reader;
  for (const char* name : {"--out", "--top", "--rank", "--threads", "--format", "--checkpoint", "--shard", "--out-shard"})
    reader.option(name);
  reader.flag("--progress");
  reader.flag("--merge");
  UsageError usage;
  if (!reader.read(args, usage)) return fault(usage);
  if (reader.help()) {
    std::string help = kHelp;
    if (program != kCommand) help = program + ": the same search over the processes of an MPI job, as\n" + help;
    writeStandardOutput(help);
    return finishStandardOutput();
  }
  const auto& words = reader.positionals();
  if (reader.flagged("--merge")) {
    if (words.empty()) return fault({"--merge", "names no shard files"});
    for (const char* name : {"--shard", "--out-shard", "--checkpoint", "--threads"})
      if (reader.has(name)) return fault({name, "searches, and --merge only joins what was searched"});
    o.merge = words;
  } else if (words.size() != 1) {
    return fault({words.empty() ? "TARGET" : words[1], words.empty() ? "the target file is missing" : "one target file only"});
  } else {
    o.targetPath = words[0];
  }
  o.outDir = reader.value("--out");
  std::string reason;
  if (reader.has("--top")) {
    const auto v = wholeNumberIn(reader.value("--top"), 1, 1000, reason);
    if (!v) return fault({"--top", reason});
    o.top = static_cast<std::size_t>(*v);
  }
  if (reader.has("--rank")) {
    const std::string key = reader.value("--rank");
    const std::pair<const char*, topology::RankKey> keys[] = {
        {"error", topology::RankKey::Error},
        {"layout", topology::RankKey::Layout},
        {"efficiency", topology::RankKey::Efficiency},
        {"element-speed", topology::RankKey::ElementSpeed},
        {"planet-speed", topology::RankKey::PlanetSpeed},
        {"element-torque", topology::RankKey::ElementTorque},
        {"k-centre", topology::RankKey::KOffCentre}};
    const auto found = std::find_if(std::begin(keys), std::end(keys), [&](const auto& k) { return key == k.first; });
    if (found == std::end(keys)) return fault({"--rank", "'" + key + "' is no ranking key"});
    if (!o.outShard.empty() || reader.has("--out-shard"))
      return fault({"--rank", "a shard is ranked only with the others: --rank goes with --merge"});
    o.rank = found->second;
  }
  if (reader.has("--threads")) {
    const auto v = wholeNumberIn(reader.value("--threads"), 0, 1024, reason);
    if (!v) return fault({"--threads", reason});
    o.threads = static_cast<int>(*v);
  }
  o.format = reader.has("--format") ? reader.value("--format") : "text";
  if (o.format != "text" && o.format != "json") return fault({"--format", "'" + o.format + "' is neither text nor json"});
  o.progress = reader.flagged("--progress");
  o.checkpoint = reader.value("--checkpoint");
  o.shard = reader.value("--shard");
  o.outShard = reader.value("--out-shard");
  for (const char* name : {"--checkpoint", "--out-shard", "--out"})
    if (reader.has(name) && reader.value(name).empty()) return fault({name, "needs a file name"});
  if (reader.has("--shard") && !sliceFromText(o.shard))
    return fault({"--shard", "'" + o.shard + "' is not I/N with 1 <= I <= N"});
  if (reader.has("--shard") && o.outShard.empty()) return fault({"--shard", "needs --out-shard FILE, where its part goes"});
  if (!o.outShard.empty() && !o.outDir.empty())
    return fault({"--out", "a shard is ranked only with the others: --out goes with --merge"});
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
                         const topology::RunResult& given) {
  topology::RunResult ranked;
  if (options.rank != topology::RankKey::Error) {
    ranked = given;
    topology::rankBy(ranked.result.candidates, options.rank);
  }
  const topology::RunResult& run = options.rank == topology::RankKey::Error ? given : ranked;
  std::string error;
  if (!options.outDir.empty() && !writeSchemes(target, run, options.top, options.outDir, error)) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return 1;
  }
  const std::string out = options.format == "json" ? resultJson(target, run, options.top, false).dump(2) + "\n"
                                                   : textTable(target, run, options.top);
  writeStandardOutput(out);
  return finishStandardOutput();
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
