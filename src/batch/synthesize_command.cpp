// vesk --synthesize TARGET.json [--out DIR] [--top K] [--threads N] [--format text|json]
// [--progress]
//
// target file -> topology::runSearch on every core (progress on standard error, SIGINT
// ends the run with what was found) -> the ranked candidates as a table or one JSON
// document on standard output; with --out, DIR/NN.json scheme files (NN-V.json for the
// variants) in the JSON scheme form and DIR/summary.json, the JSON document again.
//
// Exit status: 0 done (also when no candidate was found, or the run was interrupted:
// "complete": false); 1 bad arguments, an unreadable target or a file not written; 2 a
// fault in the target.
#include "batch/synthesize_command.h"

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
    "usage: vesk --synthesize TARGET.json [--out DIR] [--top K] [--threads N] [--format text|json]\n"
    "                        [--progress]\n"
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
    "  --threads N         threads, 0 for every core (default); the output is the same.\n"
    "  --format text|json  a table (default) or one JSON document.\n"
    "  --progress          progress as JSON lines on standard error (on a terminal a\n"
    "                      progress line is shown anyway). SIGINT ends the run with what\n"
    "                      was found, marked incomplete.\n"
    "\n"
    "Exit status: 0 done (also with no candidate or an interrupted run); 1 bad arguments,\n"
    "an unreadable target or a file not written; 2 a fault in the target.\n";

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

void showProgress(const topology::Progress& p, bool terminal, bool jsonLines) {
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

}  // namespace

int runSynthesizeCommand(const std::vector<std::string>& args) {
  ArgumentReader reader;
  for (const char* name : {"--out", "--top", "--threads", "--format"}) reader.option(name);
  reader.flag("--progress");
  UsageError usage;
  if (!reader.read(args, usage)) return reportUsageError("--synthesize", usage);
  if (reader.help()) {
    writeStandardOutput(kHelp);
    return finishStandardOutput();
  }
  if (reader.positionals().size() != 1)
    return reportUsageError("--synthesize", {reader.positionals().empty() ? "TARGET" : reader.positionals()[1],
                                             reader.positionals().empty() ? "the target file is missing"
                                                                          : "one target file only"});
  const std::string targetPath = reader.positionals()[0];
  const std::string outDir = reader.value("--out");
  std::size_t top = 10;
  int threads = 0;
  std::string reason;
  if (reader.has("--top")) {
    const auto v = wholeNumberIn(reader.value("--top"), 1, 1000, reason);
    if (!v) return reportUsageError("--synthesize", {"--top", reason});
    top = static_cast<std::size_t>(*v);
  }
  if (reader.has("--threads")) {
    const auto v = wholeNumberIn(reader.value("--threads"), 0, 1024, reason);
    if (!v) return reportUsageError("--synthesize", {"--threads", reason});
    threads = static_cast<int>(*v);
  }
  const std::string format = reader.has("--format") ? reader.value("--format") : "text";
  if (format != "text" && format != "json")
    return reportUsageError("--synthesize", {"--format", "'" + format + "' is neither text nor json"});
  const bool progress = reader.flagged("--progress");
  const platform::BoundedRead read = platform::readFileAtMost(targetPath, MAX_TARGET_BYTES);
  if (read.status != platform::BoundedReadStatus::Read) {
    const std::string reason = read.status == platform::BoundedReadStatus::TooLarge
                                   ? "larger than " + std::to_string(MAX_TARGET_BYTES) + " bytes"
                                   : platform::systemErrorText(read.error);
    std::fprintf(stderr, "%s: %s: %s\n", kCommand, targetPath.c_str(), reason.c_str());
    return 1;
  }
  std::string error;
  const auto target = targetFromJson(read.bytes, error);
  if (!target) {
    std::fprintf(stderr, "%s: %s: %s\n", kCommand, targetPath.c_str(), error.c_str());
    return 2;
  }
  if (!outDir.empty()) {
    std::error_code failure;
    std::filesystem::create_directories(outDir, failure);
    if (failure || !std::filesystem::is_directory(outDir)) {
      std::fprintf(stderr, "%s: %s: %s\n", kCommand, outDir.c_str(),
                   failure ? failure.message().c_str() : "not a folder");
      return 1;
    }
  }
  const bool terminal = isatty(STDERR_FILENO) != 0;
  topology::RunOptions options;
  options.threads = threads;
  options.stop = &gStop;
  if (progress || terminal)
    options.progress = [&](const topology::Progress& p) { showProgress(p, terminal, progress); };
  gStop.store(false);
  const auto previous = std::signal(SIGINT, stopOnSignal);
  const topology::RunResult run = topology::runSearch(*target, options);
  std::signal(SIGINT, previous);
  if (terminal && !progress) std::fputs("\n", stderr);

  if (!outDir.empty() && !writeSchemes(*target, run, top, outDir, error)) {
    std::fprintf(stderr, "%s: %s\n", kCommand, error.c_str());
    return 1;
  }
  const std::string out = format == "json" ? resultJson(*target, run, top, false).dump(2) + "\n"
                                           : textTable(*target, run, top);
  writeStandardOutput(out);
  return finishStandardOutput();
}

}  // namespace batch
